/*
 * Fills the shared session profile with raceden2's fixed choices; each call returns the same
 * values and keeps no state.
 */
#include "lounge/earlier/EarlierProfile.h"

namespace lounge::earlier {

SessionProfile sessionProfile()
{
    SessionProfile profile;
    profile.version = kEarlierVersion;
    profile.scanAtLogin = false;
    profile.scanGate = false;
    profile.loginInstallFolder = kEarlierInstallFolder;
    profile.chatTildes = 0;
    profile.unableToConnectAlways = true;
    profile.suspendEndsLogin = true;
    profile.joinLine = kContactingServerJoinLine;
    profile.rosterPerMessage = true;
    return profile;
}

}  // namespace lounge::earlier
