// The skin page rdntest.htm: a generated local page whose only job is to show the
// chosen background picture behind the windows that carry a web view.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lounge {

inline constexpr const char* kSkinPageName = "rdntest.htm";

// installFolder (Windows-style, ending in "\", empty = current directory) + page name,
// mapped with platform::mapPath.
std::filesystem::path skinPagePath(std::string_view installFolder);

// The nine lines of the page for a picture, each followed by "\r\n".
std::string skinPageText(std::string_view picture);

// writecss: (re)writes the page in the install folder. Returns false, and leaves any
// previous page as it was, when it cannot be written.
bool writecss(std::string_view installFolder, std::string_view picture);

}  // namespace lounge
