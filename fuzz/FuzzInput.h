// Helpers for the fuzz targets: take the fuzzer's bytes apart into the pieces a target
// feeds its parser (split points, small numbers, the rest as data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data)), m_size(data ? size : 0) {}

    bool empty() const { return m_used >= m_size; }
    std::size_t left() const { return m_size - m_used; }

    // One byte, 0 when none is left.
    uint8_t byte()
    {
        return m_used < m_size ? static_cast<uint8_t>(m_data[m_used++]) : 0;
    }
    // The next `count` bytes (fewer at the end).
    std::string_view take(std::size_t count)
    {
        if (count > left())
            count = left();
        std::string_view piece(m_data + m_used, count);
        m_used += count;
        return piece;
    }
    std::string_view rest() { return take(left()); }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};

}  // namespace fuzz
