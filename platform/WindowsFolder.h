// The Windows folder ("SystemRoot") as the registry store names it: the programs that
// write system files (the lounge's hosts file) or look for system libraries (glide2x.dll
// beside the renderer tools) ask here instead of reading the keys themselves.
#pragma once

#include <optional>
#include <string>

namespace platform {

class Registry;

inline constexpr const char* kWindowsNtKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr const char* kWindowsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kSystemRootValue = "SystemRoot";

struct SystemRoot {
    std::string folder;  // a Windows-style text without a trailing "\" added
    bool nt = false;     // true when it came from the NT key
};

// "SystemRoot" of the NT key, else of the older key; nothing when neither holds a
// non-empty text.
std::optional<SystemRoot> findSystemRoot(const Registry& registry);

// The Windows folder with a "\" after it, ready for file names to be appended; empty
// when the store names none.
std::string windowsFolder(const Registry& registry);

}  // namespace platform
