// Maps Windows paths, as stored in settings and registry values, onto the Linux file
// system: "\" becomes "/", a drive letter maps to a drive root, and every component
// that exists is found case-insensitively (game files keep their Windows spelling).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Drive "X:" maps to the folder named by the environment variable PLATFORM_DRIVE_X
// when set, else to $WINEPREFIX/dosdevices/x: (default prefix $HOME/.wine) when that
// exists, else to "/".
std::filesystem::path driveRoot(char driveLetter);

// The drive letters (upper case, in order) that map to a folder of their own: those with
// PLATFORM_DRIVE_X or a Wine "dosdevices" entry, and "C" always.
std::vector<char> mappedDrives();

// The Linux path for a Windows or Linux path. Components that exist on disk are
// replaced by their real spelling; the first missing component and the rest are kept
// as given (so a file about to be created keeps the caller's name).
std::filesystem::path mapPath(std::string_view windowsPath);

// Inverse direction for display and for values written back to settings: "/" to "\".
std::string toWindowsSeparators(std::string_view path);

}  // namespace platform
