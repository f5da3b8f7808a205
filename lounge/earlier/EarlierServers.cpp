/*
 * Maps raceden2's settings lines onto server slots and the login boxes. server1 refills slots 0..3
 * from the host lines, savedLogin picks one game's name and password pair, and bothNamesSaved
 * feeds the Register button rule.
 */
#include "lounge/earlier/EarlierServers.h"

#include "lounge/earlier/EarlierSettingsFile.h"

namespace lounge::earlier {

void server1(ServerTable& table, const EarlierSettingsFile& settings)
{
    // Slot order: game-2 primary, game-1 primary, game-2 backup, game-1 backup.
    static constexpr std::array<int, 4> hostLines{EarlierLine::Game2PrimaryHost, EarlierLine::Game1PrimaryHost,
                                                  EarlierLine::Game2BackupHost, EarlierLine::Game1BackupHost};
    table.clearFrom(0);
    for (int slot = 0; slot < 4; ++slot) {
        ServerSlot& entry = table.slot(slot);
        entry.name = kEarlierServerNames[static_cast<std::size_t>(slot)];
        entry.host = settings.value(hostLines[static_cast<std::size_t>(slot)]);
        // Each port is read from the line right after its host line, so host and port lines must
        // stay paired in the file's layout.
        entry.port = settings.value(hostLines[static_cast<std::size_t>(slot)] + 1);
    }
}

std::optional<SavedLogin> savedLogin(const EarlierSettingsFile& settings, std::string_view selector)
{
    int nameLine = -1;
    if (selector == "AX")
        nameLine = EarlierLine::Game2UserName;
    else if (selector == "TZ")
        nameLine = EarlierLine::Game1UserName;
    // An unknown selector and an empty saved name both give nothing; a saved name with an empty
    // password still counts as a login.
    if (nameLine < 0 || settings.value(nameLine).empty())
        return std::nullopt;
    // The password sits on the line right after the name.
    return SavedLogin{settings.value(nameLine), settings.value(nameLine + 1)};
}

bool bothNamesSaved(const EarlierSettingsFile& settings)
{
    return !settings.value(EarlierLine::Game2UserName).empty() && !settings.value(EarlierLine::Game1UserName).empty();
}

}  // namespace lounge::earlier
