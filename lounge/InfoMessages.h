// The server's info codes ("~I~"), the answers to account requests, and the text the
// client shows for each. A code matches only as the whole payload, trailing blanks
// included.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lounge {

struct InfoCode {
    std::string_view code;
    std::string_view text;
};

// Every known code with its message box text, in the order they are compared.
std::span<const InfoCode> infoCodes();

// The text to show for a payload; nothing for an unknown one.
std::optional<std::string> infoText(std::string_view payload);

}  // namespace lounge
