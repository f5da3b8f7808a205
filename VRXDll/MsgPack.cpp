/*
 * Encodes and decodes message bodies. Pack walks the format string, taking one typed value for
 * each c, s or l code and a pointer-and-count pair for each b or p code, and writes big-endian
 * fields while a running offset is checked against the capacity. Unpack mirrors it against the
 * bytes available and requires each target's kind to match its code. Both stop at the first bad
 * field and return -1, and fields already handled stay written. The header helpers write a
 * cMessage into, or fill it from, the first four bytes of a buffer and point its body past the
 * header; the Build functions pair a new buffer with a cMessage that describes it.
 */
#include "MsgPack.h"

#include <cstring>

namespace {

// Writes the low `bytes` bytes of value, most significant first: 0x1234 with bytes 2 gives 0x12
// 0x34, and with bytes 1 gives only 0x34.
void PutBig(uint8_t* out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Assembles up to four big-endian bytes into a host integer, so 00 00 01 00 gives 256; with more
// than four bytes the first ones would be shifted out.
uint32_t GetBig(const uint8_t* in, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

// A 'b' or 'p' destination may be a pointer of any kind as long as it is not null; an integer
// count in that position is rejected.
bool IsDestination(const MsgPack::UnpackTarget& target)
{
    return target.kind() != MsgPack::UnpackTarget::Kind::Count && target.pointer() != nullptr;
}

}  // namespace

// ReadHeader resets the object first, so a null or short buffer leaves it all zero.
cMessage::cMessage(const uint8_t* buffer, size_t available)
{
    MsgPack::ReadHeader(*this, buffer, available);
}

namespace MsgPack {

int32_t Pack(uint8_t* destination, size_t capacity, const char* format,
             std::initializer_list<PackValue> values)
{
    if (!format)
        return -1;
    const PackValue* value = values.begin();
    const PackValue* const end = values.end();
    size_t used = 0;

    // Each lambda consumes a value only when its kind matches, so a format that asks for an
    // integer where a pointer was passed fails instead of writing the pointer's bits.
    auto nextInteger = [&](uint64_t& out) {
        if (value == end || value->isPointer())
            return false;
        out = (value++)->integer();
        return true;
    };
    auto nextPointer = [&](const void*& out) {
        if (value == end || !value->isPointer())
            return false;
        out = (value++)->pointer();
        return true;
    };
    // used never exceeds capacity, so capacity - used cannot wrap. A null destination fails on
    // every field, while an empty format still returns 0.
    auto room = [&](size_t bytes) { return destination && bytes <= capacity - used; };

    for (const char* code = format; *code; ++code) {
        uint64_t integer = 0;
        const void* pointer = nullptr;
        switch (*code) {
        case 'c':
        case 's':
        case 'l': {
            // c, s and l take 1, 2 and 4 bytes, and a wider integer loses its high bits: 300
            // packed as 'c' is written as 44.
            const size_t width = *code == 'c' ? 1 : *code == 's' ? 2 : 4;
            if (!nextInteger(integer) || !room(width))
                return -1;
            PutBig(destination + used, integer, width);
            used += width;
            break;
        }
        case 'p':
        case 'b': {
            uint64_t count = 0;
            if (!nextPointer(pointer) || !nextInteger(count))
                return -1;
            // A null pointer is accepted only with a count of 0, which writes nothing for 'b' and
            // only a zero length for 'p'.
            if (count != 0 && !pointer)
                return -1;
            const size_t prefix = *code == 'p' ? 4 : 0;
            // Testing count > capacity first rejects huge counts before prefix + count is formed,
            // so that sum cannot wrap. Example: "hi" with count 3 as 'p' writes 00 00 00 03 'h'
            // 'i' 0 and adds 7 to used.
            if (count > 0xFFFFFFFFu || count > capacity || !room(prefix + count))
                return -1;
            if (prefix) {
                PutBig(destination + used, count, 4);
                used += 4;
            }
            if (count)
                std::memcpy(destination + used, pointer, count);
            used += count;
            break;
        }
        default:
            return -1;
        }
    }
    return static_cast<int32_t>(used);
}

int32_t Unpack(const uint8_t* source, size_t available, const char* format,
               std::initializer_list<UnpackTarget> targets)
{
    using Kind = UnpackTarget::Kind;
    if (!format)
        return -1;
    const UnpackTarget* target = targets.begin();
    const UnpackTarget* const end = targets.end();
    size_t used = 0;
    // Same bound as Pack's room: used stays within available, and a null source fails every field.
    auto left = [&](size_t bytes) { return source && bytes <= available - used; };

    for (const char* code = format; *code; ++code) {
        switch (*code) {
        case 'c': {
            // 'c' needs a uint8_t* or char* target (Kind::Bytes); a uint16_t* here fails rather
            // than receiving one byte.
            if (target == end || target->kind() != Kind::Bytes || !target->pointer() || !left(1))
                return -1;
            *static_cast<uint8_t*>((target++)->pointer()) = source[used];
            used += 1;
            break;
        }
        case 's': {
            if (target == end || target->kind() != Kind::Word16 || !target->pointer() || !left(2))
                return -1;
            // Stored in host order through memcpy, so the target needs no alignment: wire bytes 01
            // 02 give 258.
            const uint16_t value = static_cast<uint16_t>(GetBig(source + used, 2));
            std::memcpy((target++)->pointer(), &value, 2);
            used += 2;
            break;
        }
        case 'l': {
            if (target == end || target->kind() != Kind::Word32 || !target->pointer() || !left(4))
                return -1;
            const uint32_t value = GetBig(source + used, 4);
            std::memcpy((target++)->pointer(), &value, 4);
            used += 4;
            break;
        }
        case 'b':
        case 'p': {
            // A 'b' or 'p' code consumes two targets: the destination, then its byte count or
            // capacity given as an integer.
            if (target == end || !IsDestination(*target) || target + 1 == end ||
                (target + 1)->kind() != Kind::Count)
                return -1;
            auto* destination = static_cast<uint8_t*>(target->pointer());
            const uint64_t count = (target + 1)->count();
            target += 2;
            if (*code == 'b') {
                // count > available is checked first, so a huge count fails before it reaches
                // left.
                if (count > available || !left(count))
                    return -1;
                std::memcpy(destination, source + used, count);
                used += count;
                break;
            }
            if (!left(4))
                return -1;
            const uint32_t wireLength = GetBig(source + used, 4);
            used += 4;
            // The wire length must lie inside the body: a hostile length would otherwise
            // make the reader walk past the message.
            if (!left(wireLength))
                return -1;
            const uint8_t* text = source + used;
            // Example with capacity 8: a wire length of 3 ("hi" and its zero) copies 3 bytes and
            // writes a zero at index 3; a wire length of 12 copies 8 bytes and sets index 7 to
            // zero, so the text is cut to 7 characters.
            if (count == 0) {
                // No room even for the terminating zero: nothing is stored.
            } else if (count <= wireLength) {
                std::memcpy(destination, text, count);
                destination[count - 1] = 0;
            } else {
                std::memcpy(destination, text, wireLength);
                destination[wireLength] = 0;
            }
            // The whole wire length is skipped however much was stored, so the next field starts
            // after the text.
            used += wireLength;
            break;
        }
        default:
            return -1;
        }
    }
    return static_cast<int32_t>(used);
}

int32_t PackHeader(cMessage& message, uint8_t* buffer)
{
    cMsgHeader header;
    header.id = message.opcode;
    header.length = message.length;
    header.write(buffer);
    message.body = message.length > kMsgHeaderSize ? buffer + kMsgHeaderSize : nullptr;
    return static_cast<int32_t>(kMsgHeaderSize);
}

int32_t ReadHeader(cMessage& message, const uint8_t* buffer, size_t available)
{
    // Reset first, so a failed read leaves no stale body or decodedSize behind.
    message = cMessage();
    if (!buffer || available < kMsgHeaderSize)
        return -1;
    const cMsgHeader header = cMsgHeader::read(buffer);
    message.opcode = header.id;
    message.length = header.length;
    // const_cast because body is non-const in cMessage; this function does not write through it.
    if (message.length > kMsgHeaderSize)
        message.body = const_cast<uint8_t*>(buffer) + kMsgHeaderSize;
    return static_cast<int32_t>(kMsgHeaderSize);
}

int32_t ReadGameHeader(cMessage& message, const uint8_t* buffer, size_t available,
                       uint32_t* senderUserId, uint32_t* commId)
{
    const int32_t status = ReadHeader(message, buffer, available);
    // ReadHeader returns only -1 or 4, so this passes on only the failure.
    if (status < 1)
        return status;
    // available >= 12 makes the 8 bytes after the header readable by Unpack; length < 12 rejects a
    // message too short to carry both words even when the buffer holds more bytes.
    if (message.length < GameHeaderSize || available < GameHeaderSize)
        return -1;
    uint32_t sender = 0;
    uint32_t comm = 0;
    if (Unpack(buffer + kMsgHeaderSize, available - kMsgHeaderSize, "ll", {&sender, &comm}) < 1)
        return -1;
    if (senderUserId)
        *senderUserId = sender;
    if (commId)
        *commId = comm;
    // The body skips the header and the sender and comm words.
    message.body = const_cast<uint8_t*>(buffer) + GameHeaderSize;
    return static_cast<int32_t>(GameHeaderSize);
}

MessageBuffer BuildHeaderOnly(cMessage& message, uint16_t opcode)
{
    // A header-only buffer; a null result from BuildMessage is passed on as null.
    MessageBuffer buffer(BuildMessage(opcode, 0, nullptr));
    if (!buffer)
        return nullptr;
    message = cMessage();
    message.opcode = opcode;
    message.length = static_cast<uint16_t>(kMsgHeaderSize);
    PackHeader(message, buffer.get());
    return buffer;
}

MessageBuffer BuildRawMessage(cMessage& message, uint16_t opcode, const void* bytes, size_t n)
{
    // The limit keeps n + 4 within the 16-bit length: n = 65,531 gives a length of 65,535.
    if (n == 0 || n > kMaxMessageBodyLength || !bytes)
        return nullptr;
    MessageBuffer buffer(BuildMessage(opcode, n, bytes));
    if (!buffer)
        return nullptr;
    message = cMessage();
    message.opcode = opcode;
    message.length = static_cast<uint16_t>(n + kMsgHeaderSize);
    PackHeader(message, buffer.get());
    return buffer;
}

}  // namespace MsgPack
