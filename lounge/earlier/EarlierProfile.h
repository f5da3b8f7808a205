// How raceden2's lounge conversation differs from raceden's: its version, a login
// without scan or last-used server file, the fixed install folder, no "~" in chat,
// "Unable to connect" on every error, no scan before Create and Join, "~9~" ending the
// login in every case, and the roster lines handed on one by one in race mode.
#pragma once

#include "lounge/SessionProfile.h"

namespace lounge::earlier {

inline constexpr std::string_view kEarlierVersion = "v2beta7.5";
inline constexpr const char* kEarlierCaption = "Team [KV] Raceden Hall - v2beta7.5f";
inline constexpr const char* kEarlierInstallFolder = "C:\\Program Files\\raceden\\";
inline constexpr std::string_view kContactingServerJoinLine = "Contacting Server please wait........";

SessionProfile sessionProfile();

}  // namespace lounge::earlier
