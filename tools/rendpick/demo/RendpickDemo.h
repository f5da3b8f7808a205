// rendpick's demo folder (scripts/run rendpick): a drive C with game 1's folder, its
// archive of stand-in renderer variants and a Windows folder that has the Glide library,
// and a registry store of the folder's own that names both; the tool run with that store
// and drive C opens its windows and installs variants into the demo's game folder.
#pragma once

#include <filesystem>
#include <string>

namespace rendpick::demo {

// Where the demo's game folder and Windows folder lie on its drive C.
inline constexpr const char* kInstallPath = "C:\\Games\\Vartrell Ostreline";
inline constexpr const char* kWindowsFolder = "C:\\Windows";

// The store file and drive C inside a demo folder.
std::filesystem::path registryStore(const std::filesystem::path& folder);
std::filesystem::path driveC(const std::filesystem::path& folder);

// Writes the demo into `folder`: the archive anew each time, the game's renderer and the
// Glide library when missing, and "InstallPath" and the Windows folder in the demo's
// store. What the tool changed before (the installed variant, the chosen mode, the
// store's other values) stays. False with `error` set when something cannot be written.
bool prepareDemo(const std::filesystem::path& folder, std::string* error);

}  // namespace rendpick::demo
