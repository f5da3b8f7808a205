// The ways in which one lounge client's conversation differs from another's: the login
// version, what the login does besides logging in, how "~9~" and the connection errors
// end a login, whether Create and Join wait for a clean scan, and how the roster lines
// of race mode are handed on. raceden uses the defaults; the earlier build has a
// profile of its own (earlier::sessionProfile()).
#pragma once

#include "lounge/ProtocolCodes.h"

#include <optional>
#include <string>
#include <string_view>

namespace lounge {

struct SessionProfile {
    // Third field of the login message.
    std::string_view version = protocol::kClientVersion;
    // The login runs the game-file scan and writes the last-used server file (and its
    // "Connected as" line says it is scanning).
    bool scanAtLogin = true;
    // Create and Join (and "Join" coming on with a race row) need a clean scan.
    bool scanGate = true;
    // The install folder every login sets; nothing: left as start-up found it.
    std::optional<std::string> loginInstallFolder;
    // "~" characters let into one chat line as typed (0xAC never is).
    int chatTildes = 1;
    // "Unable to connect" on every connection error, not only while logged out.
    bool unableToConnectAlways = false;
    // "~9~" "Suspend" ends the login like any other "~9~" before race mode; a logout
    // says "Disconnected as" + name and leaves the race list as it was.
    bool suspendEndsLogin = false;
    // A system line before "~J~" goes out (empty: none).
    std::string_view joinLine;
    // While the lounge is hidden, reads go through the splitter and each "~P~" message
    // is handed on by itself (else a read beginning "~P~" goes on whole).
    bool rosterPerMessage = false;
};

}  // namespace lounge
