// Reading the records the system library hands its callbacks: they are built in this
// process, so their 32-bit words are in the machine's own order and may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The 32-bit word at `offset` of `data`; the caller has checked the record's length.
inline uint32_t wordAt(const uint8_t* data, std::size_t offset)
{
    uint32_t word;
    std::memcpy(&word, data + offset, sizeof word);
    return word;
}
