// setgamepath of raceden2: the selected game's executable and folder from the settings
// lines (the registry's "App Paths" entry while the folder line is empty), the capture
// lines made valid, and whether the game-1 car-set mixer is there.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace lounge::earlier {

class EarlierSettingsFile;

struct GamePath {
    std::string gameExe;     // full path of the game's executable (Windows text)
    std::string gameFolder;  // its folder
    bool mixerPresent = false;
};

// Selector "AX" takes lines 0 and 1, "TZ" lines 2 and 3 (any other selector: neither).
// Line 4 becomes "Off" unless it is "On"; line 5 becomes "0" when empty. With no folder,
// the executable is the default value and the folder the "Path" value of the game's
// "App Paths" key (both empty without it). Then mixerdetect over the folder.
GamePath setgamepath(EarlierSettingsFile& settings, std::string_view selector,
                     const platform::Registry& registry);

}  // namespace lounge::earlier
