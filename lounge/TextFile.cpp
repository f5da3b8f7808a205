/*
 * Reads the lounge's small text files into memory and cuts text into lines. readFileHead caps how
 * much it reads and reports failure by returning false. readWholeFile reads everything and throws
 * on failure. splitTextLines cuts either result into at most a given number of lines; the
 * functions share no state.
 */
#include "lounge/TextFile.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <fstream>
#include <system_error>

namespace lounge {
namespace fs = std::filesystem;

std::vector<std::string> splitTextLines(std::string_view text, std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A maxLines of 0 returns no lines. A text ending in a line break adds no empty last line,
    // because the loop stops once start reaches the end: "a\r\nb\n" gives "a" and "b".
    while (start < text.size() && lines.size() < maxLines) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // "\r\n" counts as one ending, while each lone "\r" or "\n" ends a line of its own, so
        // "a\n\nb" gives "a", "" and "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

bool readFileHead(const fs::path& file, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    std::error_code ec;
    // The error_code form keeps is_directory from throwing; a failed check counts as "not a
    // directory" and leaves the open below to decide.
    if (fs::is_directory(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    char buffer[8192];
    while (in && bytes.size() < maxBytes) {
        // Each read is capped by what is still allowed, so the total never passes maxBytes: with
        // maxBytes 10000 the reads ask for 8192, then 1808.
        const std::size_t want = std::min(sizeof buffer, maxBytes - bytes.size());
        in.read(buffer, static_cast<std::streamsize>(want));
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // A short file ends the loop with eofbit and failbit set but not badbit, so it still returns
    // true with all its bytes.
    return !in.bad();
}

std::string readWholeFile(const std::filesystem::path& file, std::string_view name)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        throw std::runtime_error("cannot open " + std::string(name));
    std::string bytes;
    char piece[64 * 1024];
    std::size_t got;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.append(piece, got);
    const bool failed = std::ferror(in) != 0;
    // The handle is closed before any throw, so a failed read does not leak it.
    std::fclose(in);
    if (failed)
        throw std::runtime_error("cannot read " + std::string(name));
    return bytes;
}

}  // namespace lounge
