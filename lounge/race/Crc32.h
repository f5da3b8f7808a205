// CRC-32 of the game-file scan: the reflected table of the polynomial 0xEDB88320 with a
// register that starts at 0xFFFFFFFF and no final inversion, so a value is the bitwise
// complement of the usual CRC-32 of the same bytes ("abc" gives 0xCADBBE3D).
//
// The register update runs by carry-less multiplication (PCLMULQDQ folding) where the
// processor has it and by a sixteen-table slice otherwise; both give the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lounge {

// The value of a file that does not exist or is empty (an untouched register).
inline constexpr uint32_t kMissingFileCrc = 0xFFFFFFFFu;

enum class CrcMethod {
    Table,    // sixteen table look-ups per 16 bytes (slice-by-16), any processor
    Folding,  // PCLMULQDQ folding of 64-byte blocks, table for the ends
};

// The fastest method this processor offers.
CrcMethod bestCrcMethod();
// Whether the processor can run `method`.
bool crcMethodAvailable(CrcMethod method);

// Runs the register over `size` bytes and returns it. `method` must be available.
uint32_t crc32Update(uint32_t crc, const void* data, std::size_t size, CrcMethod method);
uint32_t crc32Update(uint32_t crc, const void* data, std::size_t size);  // best method

// The one-byte table of the register: entry i is the register after byte i from zero.
const std::array<uint32_t, 256>& crc32ByteTable();

// The scan's CRC of a byte string: crc32Update from 0xFFFFFFFF.
uint32_t getcrc(std::string_view bytes);

// getcrc of a whole file, the path as a Windows or Linux path (components found
// case-insensitively). kMissingFileCrc when the file does not exist, is no regular file
// or is empty; throws std::runtime_error when it exists but cannot be read.
uint32_t getcrcOfFile(std::string_view path);

}  // namespace lounge
