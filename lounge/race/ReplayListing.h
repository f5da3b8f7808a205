// What the Replay View window and the post-race step list from a replay: the car rows
// (each with the car it shows, since cars without a description and repeated drivers get
// no row), a car's parts inventory and its gear texts. The own car's part ids and gear
// texts also go into the result being filled.
#pragma once

#include "lounge/race/Catalogues.h"
#include "lounge/race/Replay.h"
#include "lounge/race/ResultRecord.h"

#include <array>
#include <string>
#include <vector>

namespace lounge {

inline constexpr const char* kNoPartsFileLine = "Unable to locate Parts File";
inline constexpr const char* kUnknownPartSuffix = " - Unable to ID Part";

struct ReplayRow {
    int car = 0;  // the replay's car index this row shows
    std::string driver;
    std::string description;
    std::string carType;
    std::string transmission;
};

// The car list: every car with a description whose driver differs from the driver of
// the row before it.
std::vector<ReplayRow> replayRows(const Replay& replay);

// loadparts: the part names of the car's ids ("Parts Inventory"). When the car is the
// own car, its ids also go into `current` (may be null).
std::vector<std::string> loadparts(const Replay& replay, int car, const Catalogues& catalogues, int ownCarIndex,
                                   ResultRecord* current);

// loadgears: the eight gear texts; when the car is the own car they also go into `current`.
std::array<std::string, kGearCount> loadgears(const Replay& replay, int car, int ownCarIndex, ResultRecord* current);

}  // namespace lounge
