// The user-name filter of raceden2 (Combo1KeyPress): names of letters, digits and
// "(", ")", "-", "[", "]", "_" only. Typed keys go through Combo1KeyPress; pasted or
// otherwise set text through nameFilter, so nothing else reaches the lounge.
#pragma once

#include <string>
#include <string_view>

namespace lounge::earlier {

inline constexpr char kBackspace = '\b';

// Whether a typed key is kept (backspace is).
bool Combo1KeyPress(char key);
// The text without the characters a typed name could not hold.
std::string nameFilter(std::string_view text);

}  // namespace lounge::earlier
