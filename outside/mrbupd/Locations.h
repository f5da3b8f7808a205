// The updater's state file "properties.txt" in the stage: where the caller said each
// installed file lives, one line per file, "location<TAB>relative<TAB>full path\n".
// Lines of any other form are skipped; a later line for the same name wins.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace mrb {

// Relative name (as the updater keys it) -> full path.
using Locations = std::map<std::string, std::string>;

Locations ParseLocations(std::string_view text);
std::string FormatLocations(const Locations& locations);

}  // namespace mrb
