// What every part of rendpick shares: the program's state, the registry keys it works
// on, and the small path and file helpers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace rendpick {

inline constexpr const char* kGameKey = "Software\\Orrenbrook\\Vartrell Ostreline";
inline constexpr const char* kGlideKey = "Software\\Quillmark\\GlideWrapper";
inline constexpr const char* kProgramTitle = "rendpick";

// The program's state, one for its run.
struct Rendpick {
    explicit Rendpick(platform::Registry& store) : registry(store) {}

    platform::Registry& registry;
    std::string InstallPath;                  // the game folder as the game key names it
    std::string unrarLibrary = "UnRAR.dll";   // the RAR reader, loaded by name
    std::function<void()> showRun3Dfrm;       // opens the renderer window (set by the windows)

    // The game folder with a "\" after it.
    std::string gameFolder() const;
    // The archive of renderer variants, as start-up tests it and as the window opens it.
    std::string archiveAtStart() const;
    std::string archiveForList() const;
};

// The path with a "\" after it unless it ends in one.
std::string AddBackslash(std::string_view path);
// True when a plain file matches the path (found case-insensitively).
bool FileExists(std::string_view path);
// FileExists, else an error box that names the file as this system looked for it
// (the mapped Linux path, "/" throughout).
bool CheckFile(std::string_view path);
// The part after the last separator, with trailing control characters (codes up to 30)
// dropped first. Both "\" and "/" separate: archive entries use either.
std::string StripPath(std::string_view name);

// An error box of the program (title "rendpick").
void ErrorBox(const std::string& text);

}  // namespace rendpick
