// Helpers of the lounge tests and test peers: the digit codec written out independently
// of the codec under test (fixed prefix "..", group i = byte + i + 100 over the prefixed
// text), the fields of a coded report (leniently for tests, strictly for the demo server
// reading what clients send), and whole-file reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

// The text of a coded field read strictly: whole groups of three digits, each naming a
// byte; nothing when it is not that.
inline std::optional<std::string> readDigits(std::string_view coded)
{
    if (coded.size() % 3 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i * 3 < coded.size(); ++i) {
        int group = 0;
        for (const char digit : coded.substr(i * 3, 3)) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            group = group * 10 + (digit - '0');
        }
        const int byte = group - static_cast<int>(i) - 101;
        if (byte < 0 || byte > 255)
            return std::nullopt;
        if (i >= 2)
            out += static_cast<char>(byte);
    }
    return out;
}

// The "key=value" fields of a report ("aa=W&a=...&j=..."), each value as `decode` reads
// it ("aa" as sent); nothing when `decode` cannot read one.
template <class Decode>
std::optional<std::map<std::string, std::string>> decodedReportFields(std::string_view payload, Decode decode)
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
            if (key == "aa") {
                fields[key] = std::string(field.substr(eq + 1));
            } else {
                std::optional<std::string> value = decode(field.substr(eq + 1));
                if (!value)
                    return std::nullopt;
                fields[key] = std::move(*value);
            }
        }
        at = end + 1;
    }
    return fields;
}

// The fields of a coded report (a "~G~" or "~Q~" payload): "aa" as sent, every other
// field decoded.
inline std::map<std::string, std::string> reportFields(std::string_view payload)
{
    return *decodedReportFields(payload, [](std::string_view coded) { return std::optional(undigits(coded)); });
}

// The same, read strictly: nothing when a field is not digit-coded.
inline std::optional<std::map<std::string, std::string>> readReportFields(std::string_view payload)
{
    return decodedReportFields(payload, readDigits);
}

inline std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace loungetest
