// What raceden2's main window keeps of a hosted race for the capture parsers: the status
// last reported, the game-1 result flag, the track packet text, the ping average and the
// last values sent, so that each report goes out once. Items marked * are emptied at
// each login (reset()).
#pragma once

#include <cstdint>
#include <string>

namespace lounge::earlier {

struct RaceReportState {
    std::string raceStatus;         // * "Opening", "Lobby" or "Racing": the status last reported
    bool resultPending = false;     // * game-1 result flag: the next track packet sends the record
    std::string trackPacketText;    // hex pairs of the last game-1 track packet
    std::string lastTrackKey;       // * track text + mode last reported
    int64_t pingCount = 0;          // *
    int64_t pingSum = 0;            // *
    std::string lastPingReport;     // *
    std::string lastResultTime;     // * four hex digits of the last game-2 result
    std::string lastPitChat;        // *
    std::string lastSValue;         // *
    std::string lastBValue;         // *
    std::string raceTrackset;       // * car set of the race the user created
    std::string loginName;          // the logged-in lounge name

    // The reset at each login: every item marked * emptied.
    void reset();
};

}  // namespace lounge::earlier
