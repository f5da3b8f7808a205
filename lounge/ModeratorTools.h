// The moderator tools of the main window: "Boot" removes a user or a race host from the
// lounge ("~Z~" + name), "Reset" sends a reset code typed by the moderator. Both buttons
// show only for names on ModeratorNames; the server decides whether it obeys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lounge {

struct LoungeSettings;

struct BootRequest {
    std::string target;      // the name sent after "~Z~"
    bool playSound = false;  // a race host is booted with the sound "rdn"
};

// A selected user wins over a selected race row; a user on ProtectedNames turns the
// request on the sender. Nothing when neither is selected.
std::optional<BootRequest> bootRequest(const std::optional<std::string>& selectedUser,
                                       const std::optional<std::string>& selectedRaceHost,
                                       std::string_view loginName, const LoungeSettings& settings);

// A reset code goes out exactly as typed, unless it holds the marker "~" or the field
// separator 0xAC, which would make it a lounge message of another kind.
bool resetCodeSendable(std::string_view code);

}  // namespace lounge
