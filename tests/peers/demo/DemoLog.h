// The demo servers' log of what they cannot read: one line on standard error (or where a
// test collects it) naming the server, the message and why, with the message's bytes as
// they came (those outside printable ASCII as \xNN, the first 200 of them).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace peers {

// Where a demo server says what it cannot read; empty: standard error.
using DemoComplaint = std::function<void(const std::string& line)>;

inline std::string shownBytes(std::string_view bytes)
{
    constexpr std::size_t kShown = 200;
    std::string shown;
    for (const char c : bytes.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (bytes.size() > kShown)
        shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

// "<server>: cannot read <what> (<why>): <bytes>"
inline void complainCannotRead(const DemoComplaint& complain, std::string_view server, const std::string& what,
                               const std::string& why, std::string_view bytes)
{
    const std::string line =
        std::string(server) + ": cannot read " + what + " (" + why + "): " + shownBytes(bytes);
    if (complain) {
        complain(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

}  // namespace peers
