// The command bodies of the lobby/room protocol: Compress builds a client command (or a
// channel reply) from an opcode and the caller's record, CompressGameMessage frames a
// game message, UnCompress decodes a received system message into a record.
//
// Codec failures are results, never exceptions: a null buffer and one of the error
// texts below. The operation that asked for the message turns that into a status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MsgPack.h"

namespace MsgPack {

inline constexpr const char* kInvalidCompressOpcode = "Invalid opcode passed to Compress";
inline constexpr const char* kUnsupportedCompressOpcode = "opcode UNSUPPORTED in Compress";
inline constexpr const char* kInvalidUnCompressOpcode = "Invalid opcode passed to UnCompress";
// A caller's record shorter than its opcode's layout reads (or a game message whose
// count of user ids runs past its data).
inline constexpr const char* kRecordTooShort = "Record too short for its opcode in Compress";
// A body that the 16-bit message length cannot describe (more than 65,531 bytes).
inline constexpr const char* kBodyTooLong = "Message body too long in Compress";
// A received body that is shorter than its layout, carries a length or count that runs
// past it, or a list whose entry size is not the fixed stride.
inline constexpr const char* kBadBody = "Bad message body passed to UnCompress";
inline constexpr const char* kOutOfMemory = "Out of memory in MsgPack";

struct CodecResult {
    MessageBuffer buffer;         // the message (Compress) or the decoded record (UnCompress)
    const char* error = nullptr;  // set when buffer is null
    explicit operator bool() const { return buffer != nullptr; }
};

// A new message: header and the body of the opcode's layout packed from record (which
// must hold at least the bytes its layout reads; recordLength says how many it holds).
// A null record gives a header-only message. The object's opcode, length and body
// describe the result.
CodecResult Compress(cMessage& message, uint16_t opcode, const void* record, size_t recordLength);

// A new game message: sender and comm id, then by the opcode's class the data's first
// word as a count followed by that many user ids (list), or as the target user id (one
// user), and the rest of the data as it is. Words inside data are in host order.
CodecResult CompressGameMessage(cMessage& message, uint16_t opcode, uint32_t senderUserId,
                                uint32_t commId, const void* data, size_t dataLength);

// Decodes a received system message of `available` bytes (its header's length must lie
// within them). The result holds the opcode as a 32-bit word followed by the decoded
// record; the object's decodedSize is set to the record's size (without the word).
CodecResult UnCompress(cMessage& message, const uint8_t* buffer, size_t available);

// The record behind the opcode word of an UnCompress result.
inline uint8_t* DecodedRecord(const CodecResult& result)
{
    return result.buffer ? result.buffer.get() + 4 : nullptr;
}

}  // namespace MsgPack
