// The folders the lounge client works with, looked up in the registry store: its own
// install folder, the hosts file, the two games' folders and the game-1 car-set mixer.
// Folder values are Windows-style texts ending in "\" to which file names are appended.
#pragma once

#include "platform/WindowsFolder.h"

#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace lounge {

struct MainState;

inline constexpr const char* kUninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Raceden_is1";
inline constexpr const char* kInstallLocationValue = "InstallLocation";
// The Windows folder's keys live with its lookup in platform/.
using platform::kSystemRootValue;
using platform::kWindowsKey;
using platform::kWindowsNtKey;
inline constexpr const char* kGame2AppPathKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\apexline.exe";
inline constexpr const char* kGame1AppPathKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ostreline.exe";
inline constexpr const char* kAppPathValue = "Path";
inline constexpr const char* kMixerFile = "\\VTR TZ Mixer\\mixer.exe";
inline constexpr const char* kLinuxHostsFile = "/etc/hosts";

// The install folder: "InstallLocation" of the uninstall key; empty without it (file
// names are then taken in the current directory).
std::string setrdnpath(const platform::Registry& registry);

// The hosts file: SystemRoot of the NT key + "\system32\drivers\etc\hosts", else
// SystemRoot of the older key + "\hosts"; when neither names a system folder, the
// machine's own "/etc/hosts", through which Wine resolves names for a game it runs.
std::string sethostpath(const platform::Registry& registry);

// A game's folder from its "App Paths" entry with a "\" after it; empty when the entry
// is missing.
std::string appPathFolder(const platform::Registry& registry, std::string_view key);

// setgamepath: game folders from settings lines 1 and 2, each looked up in the registry
// while its line is empty; the lines take the folders found; selector "AX" or "TZ"
// picks gameFolder (other selectors leave it); then mixerdetect.
void setgamepath(MainState& state, std::string_view selector, const platform::Registry& registry);

// True when gameFolder + "\VTR TZ Mixer\mixer.exe" exists (names found case-insensitively).
bool mixerdetect(std::string_view gameFolder);

}  // namespace lounge
