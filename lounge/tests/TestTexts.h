// Helpers of the lounge tests: the digit codec written out independently of the codec
// under test (fixed prefix "..", group i = byte + i + 100 over the prefixed text), and
// whole-file reads.
#pragma once

#include <filesystem>
#include <fstream>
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

inline std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace loungetest
