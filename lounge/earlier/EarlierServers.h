// server1: raceden2's server table, always the four servers of its settings file in
// slots 0..3 of the shared ServerTable (slots 4..9 stay empty, so a walk over slots
// 0..9 finds nothing past them). Name, host and port only: hosts and ports are taken as
// the file holds them, and a port that is not a number fails when a connection is made.
#pragma once

#include "lounge/MainState.h"
#include "lounge/ServerTable.h"

#include <array>

namespace lounge::earlier {

class EarlierSettingsFile;

inline constexpr std::array<const char*, 4> kEarlierServerNames{"AX - Primary", "TZ - Primary", "AX - Backup",
                                                                 "TZ - Backup"};

void server1(ServerTable& table, const EarlierSettingsFile& settings);

// The saved name and password a server choice puts into the login boxes: lines 6 and 7
// for "AX", 8 and 9 for "TZ", when the name is not empty; nothing otherwise.
std::optional<SavedLogin> savedLogin(const EarlierSettingsFile& settings, std::string_view selector);

// Both games have a saved user name (lines 6 and 8): "Register" stays off.
bool bothNamesSaved(const EarlierSettingsFile& settings);

}  // namespace lounge::earlier
