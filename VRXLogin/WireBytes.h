// Field access at fixed offsets of a login message body: big-endian for the protocol's
// numbers, little-endian ("host order") for the fields that travel unconverted, and the
// three ways a text fills its field. Buffers that may hold a password wipe themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// An allocator whose memory is overwritten with zeros before it is given back, so a
// body or message that held a password leaves nothing behind (also when a vector grows).
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
    void deallocate(T* memory, size_t count)
    {
        WipeMemory(memory, count * sizeof(T));
        ::operator delete(memory);
    }
    static void WipeMemory(void* memory, size_t size);
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const { return true; }
};

template <typename T>
void WipingAllocator<T>::WipeMemory(void* memory, size_t size)
{
    // Through a volatile pointer, so the compiler cannot drop the stores as dead.
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(memory);
    for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// A message body or a whole message.
using WireBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

// Overwrites memory with zeros in a way the compiler keeps.
inline void WipeBytes(void* memory, size_t size) { WipingAllocator<uint8_t>::WipeMemory(memory, size); }

// Writes fields into a body of fixed size. Offsets are the layout's own constants; a
// field that would reach past the body is a fault of the layout and is not written.
class BodyWriter {
public:
    explicit BodyWriter(WireBytes& body) : m_body(body) {}

    void u16(size_t offset, uint16_t value)
    {
        if (fits(offset, 2)) {
            m_body[offset] = static_cast<uint8_t>(value >> 8);
            m_body[offset + 1] = static_cast<uint8_t>(value);
        }
    }
    void u32(size_t offset, uint32_t value)
    {
        if (fits(offset, 4)) {
            for (int i = 0; i < 4; ++i) m_body[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    }
    void f32(size_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        u32(offset, bits);
    }
    // Host order: least significant byte first.
    void u16Host(size_t offset, uint16_t value)
    {
        if (fits(offset, 2)) {
            m_body[offset] = static_cast<uint8_t>(value);
            m_body[offset + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    void u32Host(size_t offset, uint32_t value)
    {
        if (fits(offset, 4)) {
            for (int i = 0; i < 4; ++i) m_body[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    // At most maxChars characters of text (read no further than sourceLimit bytes), then
    // zeros up to fieldSize. A null text is written as an empty one.
    void text(size_t offset, size_t fieldSize, size_t maxChars, const char* text,
              size_t sourceLimit = SIZE_MAX)
    {
        if (!fits(offset, fieldSize)) return;
        std::memset(&m_body[offset], 0, fieldSize);
        if (!text) return;
        size_t length = strnlen(text, maxChars < sourceLimit ? maxChars : sourceLimit);
        if (length > fieldSize) length = fieldSize;
        std::memcpy(&m_body[offset], text, length);
    }
    // A field marked "full length without terminator": a text as long as the field fills
    // it with no zero byte.
    void fullText(size_t offset, size_t fieldSize, const char* text, size_t sourceLimit = SIZE_MAX)
    {
        this->text(offset, fieldSize, fieldSize, text, sourceLimit);
    }
    void bytes(size_t offset, const void* source, size_t size)
    {
        if (fits(offset, size) && size) std::memcpy(&m_body[offset], source, size);
    }

private:
    bool fits(size_t offset, size_t size) const { return offset <= m_body.size() && size <= m_body.size() - offset; }
    WireBytes& m_body;
};

// Reads fields of a body whose size the caller has checked against the layout.
class BodyReader {
public:
    BodyReader(const uint8_t* body, size_t size) : m_body(body), m_size(size) {}

    // True when the body holds `size` bytes from `offset` (no overflow for any values).
    bool holds(uint64_t offset, uint64_t size) const { return offset <= m_size && size <= m_size - offset; }

    uint16_t u16(size_t offset) const
    {
        return holds(offset, 2) ? static_cast<uint16_t>(m_body[offset] << 8 | m_body[offset + 1]) : 0;
    }
    uint32_t u32(size_t offset) const
    {
        if (!holds(offset, 4)) return 0;
        return uint32_t{m_body[offset]} << 24 | uint32_t{m_body[offset + 1]} << 16 |
               uint32_t{m_body[offset + 2]} << 8 | uint32_t{m_body[offset + 3]};
    }
    float f32(size_t offset) const
    {
        uint32_t bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    uint16_t u16Host(size_t offset) const
    {
        return holds(offset, 2) ? static_cast<uint16_t>(m_body[offset] | m_body[offset + 1] << 8) : 0;
    }
    uint32_t u32Host(size_t offset) const
    {
        if (!holds(offset, 4)) return 0;
        return uint32_t{m_body[offset]} | uint32_t{m_body[offset + 1]} << 8 |
               uint32_t{m_body[offset + 2]} << 16 | uint32_t{m_body[offset + 3]} << 24;
    }
    void bytes(size_t offset, void* target, size_t size) const
    {
        if (holds(offset, size) && size) std::memcpy(target, m_body + offset, size);
    }
    const uint8_t* at(size_t offset) const { return m_body + offset; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_body;
    size_t m_size;
};
