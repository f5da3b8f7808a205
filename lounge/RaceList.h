// The race list as the lounge server sends it: rows of nine fields, the trackset
// choices of the Race Details window, and the race types each game offers.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

// One "~6~" row, cut at its first eight separators; fields whose separators are
// missing are empty, and the ninth holds everything after the eighth separator.
struct RaceRow {
    std::array<std::string, 9> fields;

    const std::string& pit() const { return fields[0]; }
    const std::string& host() const { return fields[1]; }
    const std::string& raceType() const { return fields[4]; }
    // The race list's columns in their order: "Pit", "Host", "Description",
    // "Status", "Track", "Start", "Ping".
    std::array<std::string, 7> columns() const;
};
RaceRow raceRowOf(std::string_view payload);

inline constexpr std::array<const char*, 7> kRaceColumns{"Pit", "Host", "Description", "Status",
                                                         "Track", "Start", "Ping"};

// "~C~": every piece followed by a separator is an item; the text after the last
// separator is not.
std::vector<std::string> tracksetItems(std::string_view payload);

// The race types Race Details offers for a game selector ("AX" or "TZ"); none for any
// other selector.
std::vector<std::string> raceTypesOf(std::string_view game);

// The default race type of a game at login.
std::string defaultRaceType(std::string_view game);

inline constexpr int kMaxRacers = 8;
// The maximum-racers box after a change: a number below 1 or above 8 becomes "8";
// anything else stays as typed.
std::string clampedMaxRacers(std::string_view text);

}  // namespace lounge
