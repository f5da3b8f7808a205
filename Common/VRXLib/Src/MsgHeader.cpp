/*
 * Packs and unpacks the 4-byte big-endian frame header byte by byte, so the bytes on the wire are
 * the same whatever the host's byte order, and builds each whole message in one zeroed calloc
 * buffer that FreeMessage releases.
 */
#include "MsgHeader.h"

#include <cstdlib>
#include <cstring>

void cMsgHeader::write(uint8_t* out) const
{
    out[0] = static_cast<uint8_t>(id >> 8);
    out[1] = static_cast<uint8_t>(id);
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
}

cMsgHeader cMsgHeader::read(const uint8_t* in)
{
    cMsgHeader header;
    header.id = static_cast<uint16_t>((in[0] << 8) | in[1]);
    header.length = static_cast<uint16_t>((in[2] << 8) | in[3]);
    return header;
}

uint8_t* BuildMessage(uint16_t id, size_t bodyLength, const void* body)
{
    // A longer body would wrap the 16-bit length and the peer would split the stream
    // at the wrong place.
    if (bodyLength > kMaxMessageBodyLength)
        return nullptr;
    const size_t total = bodyLength + kMsgHeaderSize;
    auto* message = static_cast<uint8_t*>(std::calloc(total, 1));
    if (!message)
        return nullptr;
    cMsgHeader header;
    header.id = id;
    // The header carries the total, not the body length: a 10-byte body gives 14, written as 0x00
    // 0x0E. The check above keeps the total at 65,535 or less, so the cast never truncates.
    header.length = static_cast<uint16_t>(total);
    header.write(message);
    if (body && bodyLength != 0)
        std::memcpy(message + kMsgHeaderSize, body, bodyLength);
    return message;
}

void FreeMessage(void* message)
{
    std::free(message);
}

void ReadMessageHeader(uint16_t& id, uint16_t& length, const uint8_t* header)
{
    const cMsgHeader read = cMsgHeader::read(header);
    const uint16_t highByte = read.id >> 8;
    id = (highByte >= 0x80 && highByte <= 0x9A) ? highByte : read.id;
    length = read.length;
}
