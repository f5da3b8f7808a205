/*
 * Turns received bytes into decisions: a header's announced length is checked against a range, a
 * datagram is judged from its first bytes, and a whole message is dropped, answered as a heartbeat
 * or made into a ReadItem. Game opcodes, those up to kLastGameOpcode, keep the body that follows
 * the game header, along with the sender and comm id. Other opcodes are decompressed and handed on
 * under kMonitorUserId.
 */
#include "ReceivedMessage.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "VRXOpcodes.h"

uint16_t StreamMessageLength(const uint8_t* header)
{
    uint16_t opcode = 0, length = 0;
    ReadMessageHeader(opcode, length, header);
    // Below 4 the length could not even cover the header itself. Both out-of-range cases give 0,
    // which callers read as "cannot go on": 3 gives 0, while 4 gives 4.
    return length < 4 || length > kMaxReceivedMessage ? 0 : length;
}

DatagramCheck CheckDatagram(const uint8_t* bytes, int count, uint16_t* length)
{
    if (!bytes || count < 4)
        return DatagramCheck::Drop;
    const uint16_t announced = StreamMessageLength(bytes);
    // A bad announced length is reported as Close, not Drop, and *length is then left as it was.
    if (announced == 0)
        return DatagramCheck::Close;
    if (length)
        *length = announced;
    return DatagramCheck::Read;
}

ReceivedAction DecodeReceived(const uint8_t* buffer, uint16_t length, std::unique_ptr<ReadItem>* out)
{
    if (!buffer || length < 4)
        return ReceivedAction::Drop;
    uint16_t opcode = 0, total = 0;
    ReadMessageHeader(opcode, total, buffer);
    if (opcode == VRX_ACK)
        return ReceivedAction::Drop;
    if (opcode == VRX_HEARTBEAT)
        return ReceivedAction::AnswerHeartbeat;
    auto item = std::make_unique<ReadItem>();
    item->opcode = opcode;
    if (opcode <= kLastGameOpcode) {
        cMessage message;
        uint32_t sender = 0, commId = 0;
        // Shorter than its game header: its length would wrap, so it is dropped.
        if (MsgPack::ReadGameHeader(message, buffer, length, &sender, &commId) < 0)
            return ReceivedAction::Drop;
        item->senderUserId = sender;
        item->commId = commId;
        item->length = length - static_cast<uint32_t>(MsgPack::GameHeaderSize);
        // At least one byte is allocated, so an empty body still gets a non-null buffer and a null
        // one means only a failed allocation. A message exactly GameHeaderSize long gives length
        // 0, one byte allocated and nothing copied.
        item->data.reset(static_cast<uint8_t*>(std::malloc(item->length ? item->length : 1)));
        if (!item->data)
            return ReceivedAction::Drop;
        if (item->length)
            std::memcpy(item->data.get(), buffer + MsgPack::GameHeaderSize, item->length);
    } else {
        cMessage message;
        MsgPack::CodecResult decoded = MsgPack::UnCompress(message, buffer, length);
        if (!decoded) {
            VRXLOG(<< decoded.error << " (opcode 0x" << std::hex << opcode << std::dec << ")");
            return ReceivedAction::Drop;
        }
        item->commId = kMonitorUserId;
        // The item's length is the decoded size, not the length on the wire.
        item->length = message.decodedSize;
        item->data = std::move(decoded.buffer);
    }
    if (out)
        *out = std::move(item);
    return ReceivedAction::Deliver;
}

bool HandshakeAnswered(const uint8_t* bytes, int count, uint16_t* opcode)
{
    if (!bytes || count < 4)
        return false;
    uint16_t id = 0, length = 0;
    // Only the opcode is used; the announced length is read but not checked.
    ReadMessageHeader(id, length, bytes);
    if (opcode)
        *opcode = id;
    return true;
}
