/*
 * Resolves the selected game's executable and folder and tidies two capture settings lines along
 * the way. The settings object is changed only in memory, so these fixes reach the file only
 * through a later write.
 */
#include "lounge/earlier/EarlierGamePath.h"

#include "lounge/Paths.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "platform/Registry.h"

namespace lounge::earlier {

GamePath setgamepath(EarlierSettingsFile& settings, std::string_view selector,
                     const platform::Registry& registry)
{
    GamePath path;
    const char* appPathKey = nullptr;
    if (selector == "AX") {
        path.gameExe = settings.value(EarlierLine::Game2Exe);
        path.gameFolder = settings.value(EarlierLine::Game2Folder);
        appPathKey = kGame2AppPathKey;
    } else if (selector == "TZ") {
        path.gameExe = settings.value(EarlierLine::Game1Exe);
        path.gameFolder = settings.value(EarlierLine::Game1Folder);
        appPathKey = kGame1AppPathKey;
    }
    // Any value other than exactly the on text, including an empty line, is rewritten as off, so
    // the line ends up holding one of the two.
    if (settings.value(EarlierLine::Capture) != kCaptureOn)
        settings.setValue(EarlierLine::Capture, kCaptureOff);
    if (settings.value(EarlierLine::Adapter).empty())
        settings.setValue(EarlierLine::Adapter, "0");
    // The registry is tried only when the folder line is empty and the selector was known; a set
    // folder with an empty executable line is kept as it is.
    if (path.gameFolder.empty() && appPathKey) {
        path.gameExe = registry.getString(appPathKey, "").value_or(std::string());
        path.gameFolder = registry.getString(appPathKey, kAppPathValue).value_or(std::string());
    }
    // This runs even when no folder was found, in which case it is given an empty path.
    path.mixerPresent = mixerdetect(path.gameFolder);
    return path;
}

}  // namespace lounge::earlier
