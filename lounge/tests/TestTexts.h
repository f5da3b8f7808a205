// Helpers of the lounge tests and test peers: the digit codec written out independently
// of the codec under test (fixed prefix "..", group i = byte + i + 100 over the prefixed
// text), the fields of a coded report, and whole-file reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace loungetest {

inline std::string digits(std::string_view plain)
{
    const std::string text = ".." + std::string(plain);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        out += std::to_string(static_cast<unsigned char>(text[i]) + i + 1 + 100);
    return out;
}

// Groups 1 and 2 (the prefix) carry nothing.
inline std::string undigits(std::string_view coded)
{
    std::string out;
    for (std::size_t i = 2; (i + 1) * 3 <= coded.size(); ++i)
        out += static_cast<char>(std::stoi(std::string(coded.substr(i * 3, 3))) - static_cast<int>(i) - 101);
    return out;
}

// The fields of a coded report ("aa=W&a=...&j=...", a "~G~" or "~Q~" payload): "aa" as
// sent, every other field decoded.
inline std::map<std::string, std::string> reportFields(std::string_view payload)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < payload.size()) {
        std::size_t end = payload.find('&', at);
        if (end == std::string_view::npos)
            end = payload.size();
        const std::string_view field = payload.substr(at, end - at);
        const std::size_t eq = field.find('=');
        if (eq != std::string_view::npos) {
            const std::string key(field.substr(0, eq));
            fields[key] = key == "aa" ? std::string(field.substr(eq + 1)) : undigits(field.substr(eq + 1));
        }
        at = end + 1;
    }
    return fields;
}

inline std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace loungetest
