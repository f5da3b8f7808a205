/*
 * Parses the texts the updater reports with its status events: a progress percentage, a share of a
 * byte total, and the manifest lines read from a stream. Each function works alone and shares no
 * state with the others.
 */
#include "UpdaterText.h"

namespace {
constexpr std::size_t kManifestLineLimit = 255;
}

std::optional<uint32_t> ParseProgressPercent(const char* text)
{
    if (!text)
        return std::nullopt;
    uint32_t percent = 0;
    int digits = 0;
    // The loop reads up to four digits so that a fourth digit is seen and refused below: "1000%"
    // stops with digits at 4 and fails, while "100%" gives 100.
    for (; digits < 4 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        percent = percent * 10 + static_cast<uint32_t>(text[digits] - '0');
    if (digits == 0 || digits > 3 || text[digits] != '%' || percent > 100)
        return std::nullopt;
    return percent;
}

uint64_t PercentOf(uint64_t total, uint32_t percent)
{
    // Splitting total into hundreds and a remainder keeps every product in range: for total 250
    // and percent 40, 2*40 = 80 plus 50*40/100 = 20 gives 100.
    return total / 100 * percent + total % 100 * percent / 100;
}

bool IsManifestLine(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n' || *c == '\r')
            return false;
    }
    return true;
}

std::vector<std::string> ReadManifestLines(std::istream& manifest, std::size_t* overlong)
{
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(manifest, line)) {
        // A CRLF line loses its "\r", so "a.txt\r" is stored as "a.txt".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line ends nothing: the names after it still count.
        if (line.empty())
            continue;
        // A longer line is no name this library wrote: cutting it would make another one.
        if (line.size() > kManifestLineLimit) {
            if (overlong)
                ++*overlong;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}
