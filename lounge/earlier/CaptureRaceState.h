// The race state the capture parsers keep in the main window between packets. Every
// item but the track packet text starts afresh at each login.
#pragma once

#include <string>

namespace lounge::earlier {

struct CaptureRaceState {
    std::string game1ResultFlag = "0";  // "1" once a game-1 result went out
    std::string trackPacketText;        // hex pairs of the last track packet (kept)
    std::string lastTrackKey;           // track text + mode last reported
    int pingCount = 0;
    int pingSum = 0;
    std::string lastPingReport;
    std::string lastGame2ResultTime;    // four hex digits
    std::string lastPitChat;
    std::string lastSValue;             // last "~S~" value
    std::string lastBValue;             // last "~B~" value

    // The login reset: texts emptied, numbers 0, the flag "0".
    void reset()
    {
        const std::string keptTrack = std::move(trackPacketText);
        *this = CaptureRaceState{};
        trackPacketText = keptTrack;
    }
};

}  // namespace lounge::earlier
