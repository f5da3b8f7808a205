// The message object and the MsgPack field codec of the lobby/room protocol.
//
// A message is one malloc'd buffer: the 4-byte cMsgHeader (opcode, total length; both
// big-endian) and a body. MsgPack writes and reads body fields in network byte order
// under a format string, one character per field:
//   b  raw bytes, no length on the wire       pack: pointer, n    unpack: destination, n
//   c  1 byte                                  pack: integer       unpack: uint8_t* / char*
//   l  4 bytes                                 pack: integer       unpack: uint32_t* / int32_t*
//   p  4-byte length n, then n bytes           pack: pointer, n    unpack: destination, capacity
//   s  2 bytes                                 pack: integer       unpack: uint16_t* / int16_t*
// Texts travel as "p" fields whose length counts the terminating zero.
//
// Both directions are bounded: Pack by the destination's
// capacity and Unpack by the bytes available, and the values are typed, so a format
// that does not match its values is a failure rather than a stray read.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "Common/VRXLib/Src/MsgHeader.h"

// Releases message buffers and decoded records (both come from malloc).
struct MessageFree {
    void operator()(void* buffer) const noexcept { FreeMessage(buffer); }
};
using MessageBuffer = std::unique_ptr<uint8_t[], MessageFree>;

// Names the header fields and the body of one message buffer.
class cMessage {
public:
    cMessage() = default;
    // Reads the header of a received buffer of `available` bytes (as ReadHeader).
    cMessage(const uint8_t* buffer, size_t available);

    uint16_t opcode = 0;
    uint16_t length = 0;        // total length, header included
    uint8_t* body = nullptr;    // buffer + 4 when length > 4, else null
    uint32_t decodedSize = 0;   // set by UnCompress: bytes of the record after its opcode word
};

namespace MsgPack {

// The 4-byte header plus the sender's user id and the comm id of every game message.
inline constexpr size_t GameHeaderSize = 12;

// One value handed to Pack: an integer (its low bits are written) or a pointer.
class PackValue {
public:
    template <typename T>
        requires std::integral<T> || std::is_enum_v<T>
    PackValue(T value) : m_integer(static_cast<uint64_t>(value)), m_isPointer(false)
    {
    }
    PackValue(const void* pointer) : m_pointer(pointer), m_isPointer(true) {}
    PackValue(std::nullptr_t) : m_pointer(nullptr), m_isPointer(true) {}

    bool isPointer() const { return m_isPointer; }
    uint64_t integer() const { return m_integer; }
    const void* pointer() const { return m_pointer; }

private:
    uint64_t m_integer = 0;
    const void* m_pointer = nullptr;
    bool m_isPointer;
};

// One destination handed to Unpack: a typed field pointer, or a byte count / capacity.
class UnpackTarget {
public:
    enum class Kind { Bytes, Word16, Word32, Buffer, Count };

    UnpackTarget(uint8_t* destination) : m_pointer(destination), m_kind(Kind::Bytes) {}
    UnpackTarget(char* destination) : m_pointer(destination), m_kind(Kind::Bytes) {}
    UnpackTarget(uint16_t* destination) : m_pointer(destination), m_kind(Kind::Word16) {}
    UnpackTarget(int16_t* destination) : m_pointer(destination), m_kind(Kind::Word16) {}
    UnpackTarget(uint32_t* destination) : m_pointer(destination), m_kind(Kind::Word32) {}
    UnpackTarget(int32_t* destination) : m_pointer(destination), m_kind(Kind::Word32) {}
    UnpackTarget(void* destination) : m_pointer(destination), m_kind(Kind::Buffer) {}
    template <typename T>
        requires std::integral<T>
    UnpackTarget(T count) : m_count(static_cast<uint64_t>(count)), m_kind(Kind::Count)
    {
    }

    Kind kind() const { return m_kind; }
    void* pointer() const { return m_pointer; }
    uint64_t count() const { return m_count; }

private:
    void* m_pointer = nullptr;
    uint64_t m_count = 0;
    Kind m_kind;
};

// Writes the fields into destination (capacity bytes). Returns the bytes written, 0 for
// an empty format, -1 for a character other than the five codes, values that do not
// fit the format, or a destination too small (what was written before stays written).
int32_t Pack(uint8_t* destination, size_t capacity, const char* format,
             std::initializer_list<PackValue> values);

// Reads the fields from source (available bytes). Returns the bytes consumed, 0 for an
// empty format, -1 for an unknown character, targets that do not fit the format, or a
// field (or a "p" length) that runs past the available bytes. A "p" field copies at most
// capacity - 1 bytes and a terminating zero, and always skips its whole wire length; a
// capacity of 0 stores nothing.
int32_t Unpack(const uint8_t* source, size_t available, const char* format,
               std::initializer_list<UnpackTarget> targets);

// Writes the object's opcode and length into the first 4 bytes of buffer and points its
// body at buffer + 4 when the length is more than 4. Returns 4.
int32_t PackHeader(cMessage& message, uint8_t* buffer);
// Fills opcode and length from the first 4 of `available` bytes and points the body at
// buffer + 4 when the length is more than 4. Returns 4, or -1 when fewer than 4 bytes
// are available.
int32_t ReadHeader(cMessage& message, const uint8_t* buffer, size_t available);
// ReadHeader, then the sender's user id and the comm id; the body then points at
// buffer + 12. Returns 12, or -1 when the message (or the bytes available) is shorter.
int32_t ReadGameHeader(cMessage& message, const uint8_t* buffer, size_t available,
                       uint32_t* senderUserId, uint32_t* commId);

// A new 4-byte message holding only the header; the object describes it.
MessageBuffer BuildHeaderOnly(cMessage& message, uint16_t opcode);
// A new message of n + 4 bytes: the header and the n bytes. Null when n is 0 (use
// BuildHeaderOnly), when n is more than 65,531 (the 16-bit length would wrap) or when
// memory runs out.
MessageBuffer BuildRawMessage(cMessage& message, uint16_t opcode, const void* bytes, size_t n);

}  // namespace MsgPack
