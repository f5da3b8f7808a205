// One open archive behind a handle of the RAR reader library. libarchive reads the RAR
// data; this class turns its entries into the library's header records and extracts
// an entry to a named file without ever leaving a half-written target.
#pragma once

#include "outside/UnRAR/UnRAR.h"

#include <memory>
#include <string>
#include <string_view>

struct archive;
struct archive_entry;

namespace unrar {

class RarArchive {
public:
    // Null with `result` set when the archive cannot be opened.
    static std::unique_ptr<RarArchive> open(std::string_view path, unsigned mode, unsigned& result);
    ~RarArchive();
    RarArchive(const RarArchive&) = delete;
    RarArchive& operator=(const RarArchive&) = delete;

    int readHeader(RARHeaderData& header);
    int processFile(int operation, const char* destName);
    void setPassword(std::string password) { m_password = std::move(password); }

private:
    RarArchive(archive* reader, std::string shownPath, unsigned mode);
    int readData(int outFd, bool& sizeMismatch);
    int extract(const char* destName);

    archive* m_reader;
    archive_entry* m_entry = nullptr;  // owned by m_reader; the entry of the last header
    std::string m_shownPath;
    unsigned m_mode;
    std::string m_password;
};

}  // namespace unrar
