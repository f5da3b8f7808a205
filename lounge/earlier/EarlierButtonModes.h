// raceden2's two button modes over its plain buttons Button1..Button17: "Create" comes
// on with the login (no scan is needed), "Register" is off while logged in and, logged
// out, on only while the two saved user names (settings lines 6 and 8) are not both set.
#pragma once

#include "lounge/MainState.h"

#include <optional>
#include <string_view>

namespace lounge::earlier {

// setbmode's table for a mode text; nothing for a text that is neither mode.
std::optional<ButtonMode> buttonMode(std::string_view mode, bool bothNamesSaved);

}  // namespace lounge::earlier
