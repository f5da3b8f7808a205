// Byte-level helpers for the codec tests. The expected wire bytes are written by hand
// from the message layouts with these helpers (big-endian words, length-prefixed texts), never
// with the codec under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

// "01 0f 00 04" -> the four bytes.
inline Bytes Hex(std::string_view text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        int nibble = -1;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        if (nibble < 0)
            continue;
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | nibble));
            high = -1;
        }
    }
    return out;
}

inline Bytes B8(uint8_t v) { return {v}; }
inline Bytes B16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
inline Bytes B32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
// The characters as they are, no length.
inline Bytes Raw(std::string_view s) { return Bytes(s.begin(), s.end()); }
// A "p" text: the length counting the zero, the characters, the zero.
inline Bytes Text(std::string_view s)
{
    Bytes out = B32(static_cast<uint32_t>(s.size() + 1));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return out;
}
inline Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }
// n bytes counting up from start (wrapping), a recognisable pattern.
inline Bytes Pattern(size_t n, uint8_t start)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(start + i);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A whole message: opcode, total length, body.
inline Bytes Message(uint16_t opcode, const Bytes& body)
{
    return Cat({B16(opcode), B16(static_cast<uint16_t>(body.size() + 4)), body});
}

// The memory image of a record: zero-filled bytes (padding included) in which fill sets
// the fields.
template <typename T, typename Fill>
Bytes Image(Fill fill)
{
    Bytes out(sizeof(T), 0);
    fill(*reinterpret_cast<T*>(out.data()));
    return out;
}

// Copies a text into a fixed field (the field must be large enough).
template <size_t N>
void Put(char (&field)[N], std::string_view text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}
template <size_t N>
void Put(uint8_t (&field)[N], const Bytes& bytes)
{
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), bytes.size() < N ? bytes.size() : N);
}

}  // namespace wire
