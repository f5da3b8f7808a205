/*
 * Reads the client's folders from the registry store: the install folder and the hosts file come
 * from direct lookups, while setgamepath fills both game folders of MainState from the settings
 * lines first and the registry second. It writes the folders back to the settings, picks the
 * active one by selector and then probes that folder for the mixer.
 */
#include "lounge/Paths.h"

#include "lounge/MainState.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"

#include <filesystem>
#include <system_error>

namespace lounge {
namespace {

std::string nonEmptyString(const platform::Registry& registry, std::string_view key, std::string_view name)
{
    // A missing value yields an empty string, so callers test emptiness rather than the optional.
    return registry.getString(key, name).value_or(std::string());
}

}  // namespace

std::string setrdnpath(const platform::Registry& registry)
{
    return nonEmptyString(registry, kUninstallKey, kInstallLocationValue);
}

std::string sethostpath(const platform::Registry& registry)
{
    std::optional<platform::SystemRoot> root = platform::findSystemRoot(registry);
    if (!root)
        return kLinuxHostsFile;
    // A root folder F on the NT key gives F + "\system32\drivers\etc\hosts"; on the older key, F +
    // "\hosts".
    return root->folder + (root->nt ? "\\system32\\drivers\\etc\\hosts" : "\\hosts");
}

std::string appPathFolder(const platform::Registry& registry, std::string_view key)
{
    std::string folder = nonEmptyString(registry, key, kAppPathValue);
    if (folder.empty())
        return {};
    // A slash or backslash already at the end is kept, so names appended later never get a doubled
    // separator.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

void setgamepath(MainState& state, std::string_view selector, const platform::Registry& registry)
{
    state.game2Folder = state.settings.value(SettingsLine::Game2Folder);
    if (state.game2Folder.empty())
        state.game2Folder = appPathFolder(registry, kGame2AppPathKey);
    state.game1Folder = state.settings.value(SettingsLine::Game1Folder);
    if (state.game1Folder.empty())
        state.game1Folder = appPathFolder(registry, kGame1AppPathKey);
    // A missing entry stays an empty line, so the registry is asked again next time.
    state.settings.setValue(SettingsLine::Game2Folder, state.game2Folder);
    state.settings.setValue(SettingsLine::Game1Folder, state.game1Folder);
    // Any other selector leaves gameFolder as it was, and the mixer is still probed in that
    // folder.
    if (selector == "AX")
        state.gameFolder = state.game2Folder;
    else if (selector == "TZ")
        state.gameFolder = state.game1Folder;
    state.mixerPresent = mixerdetect(state.gameFolder);
}

bool mixerdetect(std::string_view gameFolder)
{
    if (gameFolder.empty())
        return false;  // no game folder known: nothing to probe
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; any such error
    // reads as no mixer.
    return std::filesystem::is_regular_file(platform::mapPath(std::string(gameFolder) + kMixerFile), error);
}

}  // namespace lounge
