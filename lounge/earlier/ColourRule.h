// The chat text colour rule of the Options window: a colour too light to read on the
// chat box's white is refused.
#pragma once

#include <string_view>

namespace lounge::earlier {

inline constexpr const char* kColourTooLight = "Colour to light - please select another";

// "RRGGBB" whose three pairs sum above 638, or whose green pair is above 244.
bool colourTooLight(std::string_view rrggbb);

}  // namespace lounge::earlier
