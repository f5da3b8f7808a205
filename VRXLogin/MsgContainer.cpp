/*
 * Builds and reads login messages in zeroed heap buffers that are wiped before they are freed. A
 * plain message is the header and then the body; an extended one puts one or two big-endian 32-bit
 * words right after the header, and its id is rewritten by extendedId. The header readers zero
 * every output first, so a missing or too-short buffer reads as id 0, length 0. MsgContainer
 * points at a buffer without ever freeing it, and install or Take simply overwrite the pointer.
 * OwningMsgContainer releases its current buffer before each build, Allocate and foreign Take, and
 * again when it is destroyed.
 */
#include "VRXLogin/MsgContainer.h"

#include <cstdlib>
#include <cstring>

#include "Common/VRXLib/Src/MsgHeader.h"
#include "VRXLogin/WireBytes.h"

namespace {

void writeWord(uint8_t* out, uint32_t value)
{
    // Most significant byte first: 0x01020304 is written as 01 02 03 04.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t readWord(const uint8_t* in)
{
    return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | in[3];
}

// The id as the extended form writes it: 128 to 136 raised by 9, then 128 to 154 moved
// into the high byte, so an extended message starts with a byte of 0x88 or more.
uint16_t extendedId(uint16_t id)
{
    // Example: 130 becomes 139 here and then 139 << 8 = 0x8B00; 140 is not raised and becomes
    // 0x8C00; ids above 154 pass through unchanged.
    if (id >= 128 && id <= 136) id = static_cast<uint16_t>(id + 9);
    if (id >= 128 && id <= 154) id = static_cast<uint16_t>(id << 8);
    return id;
}

}  // namespace

uint8_t* AllocateMessageBuffer(size_t size)
{
    // Even an empty request gets room for a header, and calloc leaves every byte zero.
    if (size < kMsgHeaderSize) size = kMsgHeaderSize;
    return static_cast<uint8_t*>(std::calloc(size, 1));
}

void ReleaseMessageBuffer(uint8_t* buffer, size_t size)
{
    if (!buffer) return;
    // The bytes are wiped before free, so a freed message does not keep its contents in the heap.
    WipeBytes(buffer, size);
    std::free(buffer);
}

bool MsgContainer::install(size_t size)
{
    // The size is raised to the header size here as well, because Allocate reaches install
    // directly.
    if (size < kMsgHeaderSize) size = kMsgHeaderSize;
    uint8_t* buffer = AllocateMessageBuffer(size);
    if (!buffer) return false;
    // Any previous buffer is overwritten, not freed; the owning subclass releases it before
    // calling in.
    m_buffer = buffer;
    m_size = size;
    return true;
}

void MsgContainer::Take(uint8_t* buffer, size_t size)
{
    m_buffer = buffer;
    // A null buffer always pairs with size 0, so the header readers see it as empty.
    m_size = buffer ? size : 0;
}

bool MsgContainer::Build(uint16_t id, const void* body, size_t bodyLength)
{
    // The total is written as a 16-bit length, so bodies above kMaxMessageBodyLength are refused
    // before anything is allocated.
    if (bodyLength > kMaxMessageBodyLength || !install(bodyLength + kMsgHeaderSize)) return false;
    cMsgHeader{id, static_cast<uint16_t>(bodyLength + kMsgHeaderSize)}.write(m_buffer);
    if (body && bodyLength) std::memcpy(m_buffer + kMsgHeaderSize, body, bodyLength);
    return true;
}

bool MsgContainer::BuildExtended(uint16_t id, uint32_t word1, uint32_t word2, const void* body, size_t bodyLength)
{
    const size_t header = kMsgHeaderSize + 8;
    // The limit counts the full message here: body plus the header and both words must fit in
    // kMaxMessageLength.
    if (bodyLength > kMaxMessageLength - header || !install(bodyLength + header)) return false;
    cMsgHeader{extendedId(id), static_cast<uint16_t>(bodyLength + header)}.write(m_buffer);
    writeWord(m_buffer + 4, word1);
    writeWord(m_buffer + 8, word2);
    if (body && bodyLength) std::memcpy(m_buffer + header, body, bodyLength);
    return true;
}

bool MsgContainer::BuildExtended(uint16_t id, uint32_t word1, const void* body, size_t bodyLength)
{
    const size_t header = kMsgHeaderSize + 4;
    if (bodyLength > kMaxMessageLength - header || !install(bodyLength + header)) return false;
    cMsgHeader{extendedId(id), static_cast<uint16_t>(bodyLength + header)}.write(m_buffer);
    writeWord(m_buffer + 4, word1);
    if (body && bodyLength) std::memcpy(m_buffer + header, body, bodyLength);
    return true;
}

void MsgContainer::ReadHeader(uint16_t& id, uint16_t& length) const { ReadHeaderFields(id, length); }

void MsgContainer::ReadHeaderFields(uint16_t& id, uint16_t& length) const
{
    if (!m_buffer || m_size < kMsgHeaderSize) {
        id = 0;
        length = 0;
        return;
    }
    const cMsgHeader header = cMsgHeader::read(m_buffer);
    id = header.id;
    length = header.length;
}

void MsgContainer::ReadExtendedHeader(uint16_t& id, uint16_t& length, uint32_t& word1, uint32_t& word2) const
{
    word1 = word2 = 0;
    id = length = 0;
    // The buffer must hold the header and both words, 8 bytes past the header, or all four outputs
    // stay 0.
    if (!m_buffer || m_size < kMsgHeaderSize + 8) return;
    ReadMessageHeader(id, length, m_buffer);
    word1 = readWord(m_buffer + 4);
    word2 = readWord(m_buffer + 8);
}

void MsgContainer::ReadExtendedHeader(uint16_t& id, uint16_t& length, uint32_t& word1) const
{
    word1 = 0;
    id = length = 0;
    // The same check with room for only one word.
    if (!m_buffer || m_size < kMsgHeaderSize + 4) return;
    ReadMessageHeader(id, length, m_buffer);
    word1 = readWord(m_buffer + 4);
}

bool MsgContainer::Allocate(size_t size) { return install(size); }

OwningMsgContainer::~OwningMsgContainer() { Release(); }

void OwningMsgContainer::Release()
{
    ReleaseMessageBuffer(m_buffer, m_size);
    m_buffer = nullptr;
    m_size = 0;
}

void OwningMsgContainer::Take(uint8_t* buffer, size_t size)
{
    // Taking the buffer already held does not free it; any other buffer replaces one that is freed
    // first.
    if (buffer != m_buffer) Release();
    MsgContainer::Take(buffer, size);
}

bool OwningMsgContainer::Build(uint16_t id, const void* body, size_t bodyLength)
{
    Release();
    return MsgContainer::Build(id, body, bodyLength);
}

bool OwningMsgContainer::BuildExtended(uint16_t id, uint32_t word1, uint32_t word2, const void* body,
                                       size_t bodyLength)
{
    Release();
    return MsgContainer::BuildExtended(id, word1, word2, body, bodyLength);
}

bool OwningMsgContainer::BuildExtended(uint16_t id, uint32_t word1, const void* body, size_t bodyLength)
{
    Release();
    return MsgContainer::BuildExtended(id, word1, body, bodyLength);
}

bool OwningMsgContainer::Allocate(size_t size)
{
    Release();
    return MsgContainer::Allocate(size);
}
