// The 4-byte frame header of every message of the lobby/room and login protocols, and
// the two helpers that build a whole message and read a header.
//
// Wire layout (big-endian):  offset 0: message id (16 bits)
//                            offset 2: total length, these 4 bytes included (16 bits)
// The body follows at offset 4; the largest message is 65,535 bytes (65,531 of body).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kMsgHeaderSize = 4;
inline constexpr size_t kMaxMessageLength = 0xFFFF;
inline constexpr size_t kMaxMessageBodyLength = kMaxMessageLength - kMsgHeaderSize;  // 65,531

struct cMsgHeader {
    uint16_t id = 0;      // opcode
    uint16_t length = 0;  // total message length, header included

    // Field by field, big-endian; `out` / `in` point at 4 bytes.
    void write(uint8_t* out) const;
    static cMsgHeader read(const uint8_t* in);
};

// A new buffer of bodyLength + 4 bytes: the header (id, bodyLength + 4) followed by the
// body, or zero bytes when body is null. The buffer comes from malloc: release it with
// FreeMessage (or free). Returns nullptr when the body is longer than 65,531 bytes (the
// 16-bit length cannot describe it) or memory runs out.
uint8_t* BuildMessage(uint16_t id, size_t bodyLength, const void* body);
void FreeMessage(void* message);

// Reads the 4 header bytes into host order. An id whose high byte is 0x80 to 0x9A is an
// id of the extended header form and reads as that high byte (0x8A00 reads as 0x8A).
// The length is the total, header included.
void ReadMessageHeader(uint16_t& id, uint16_t& length, const uint8_t* header);
