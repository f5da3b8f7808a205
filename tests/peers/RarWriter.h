// Builds RAR 4 archives byte by byte for the tests of the RAR reader and its callers:
// stored (uncompressed) entries only, every header with its CRC, written from the
// archive format itself so that a reader's mistake cannot be matched by the writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace peers {

class RarWriter {
public:
    enum class Host : uint8_t { MsDos = 0, Win32 = 2, Unix = 3 };

    struct Entry {
        std::string name;       // as stored: "\" separators for Win32, "/" for Unix
        std::string data;       // stored bytes (a symlink's target for a Unix link)
        Host host = Host::Win32;
        uint32_t attributes = 0x20;  // Win32 "archive"; Unix: the mode
        bool directory = false;
        bool encrypted = false;      // only the header flag: the data stays as given
        uint32_t dosTime = 0x5A8C6000;  // 2025-04-12 12:00:00
    };

    RarWriter& file(std::string name, std::string data, Host host = Host::Win32);
    RarWriter& folder(std::string name, Host host = Host::Win32);
    RarWriter& unixSymlink(std::string name, std::string target);
    RarWriter& add(Entry entry);

    // The whole archive: marker, archive header, one file header (+ data) per entry, end.
    std::string bytes() const;
    // The bytes of the last header CRC field of entry `index` flipped.
    std::string bytesWithBrokenHeaderCrc(size_t index) const;
    bool save(const std::filesystem::path& file) const;

    static bool write(const std::filesystem::path& file, const std::string& bytes);

private:
    std::vector<Entry> m_entries;
};

}  // namespace peers
