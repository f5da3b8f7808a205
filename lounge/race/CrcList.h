// The game-file CRC lists ("axcrc.rdn", "tzcrc.rdn"): 208-byte records to the end of the
// file, no header. Each names a file by folder and file name (length-prefixed short
// strings in the digit codec) and gives its expected CRC, little-endian:
//   offset 0    folder: length byte, up to 100 characters ("" or a path ending in "\")
//   offset 101  file name: length byte, up to 100 characters
//   offset 202  2 reserved bytes
//   offset 204  expected CRC
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr std::size_t kCrcListEntrySize = 208;
inline constexpr std::size_t kCrcListTextField = 101;
inline constexpr std::size_t kCrcListCrcOffset = 204;

struct CrcListEntry {
    std::string folder;    // decoded
    std::string fileName;  // decoded
    uint32_t crc = 0;
    bool digitsOk = true;  // both names are whole groups of three digits
};

struct CrcList {
    std::vector<CrcListEntry> entries;
    bool truncated = false;  // the file ends inside a record
};

// One record from its 208 bytes. A length byte above 100 is taken as 100.
CrcListEntry readCrcListEntry(std::string_view record);

// Every whole record of a list file's bytes.
CrcList readCrcList(std::string_view bytes);

}  // namespace lounge
