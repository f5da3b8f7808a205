// The setup legality check of the last replay: race-wide cheat flags, setup values
// outside the allowed ranges, gear offsets, parts the parts catalogue does not know, a
// stock car that is set up, and car files that differ from the car catalogue ("specfile.rdn").
// It returns findings, a lamp per car and a verdict; the Replay View window only shows
// them, and the post-race step reports only a clean race.
#pragma once

#include "lounge/race/Catalogues.h"
#include "lounge/race/Replay.h"
#include "lounge/race/ResultRecord.h"

#include <array>
#include <string>
#include <vector>

namespace lounge {

// Setup limits: legal range and standard value of each checked setting.
struct SetupLimit {
    const char* finding;  // appended to the driver's name
    int low;
    int high;
    int standard;
};
inline constexpr SetupLimit kRideHeightLimit{" - Illegal Rideheight", -20, 20, 0};
inline constexpr SetupLimit kStiffnessLimit{" - Illegal Stiffness", 45875, 98304, 72089};
inline constexpr SetupLimit kTravelLimit{" - Illegal Travel", -30, 30, 0};
inline constexpr SetupLimit kToeInLimit{" - Illegal Toe In", -5, 5, 0};
inline constexpr SetupLimit kBrakeBalanceLimit{" - Illegal Brake Balance", 30, 70, 50};
inline constexpr SetupLimit kFrontDownforceLimit{" - Illegal Front DF", 0, 100, 50};
inline constexpr SetupLimit kRearDownforceLimit{" - Illegal Rear DF", 0, 100, 50};
inline constexpr SetupLimit kFrontTyreLimit{" - Illegal Front TP", 25, 45, 30};
inline constexpr SetupLimit kRearTyreLimit{" - Illegal Rear TP", 25, 45, 30};

inline constexpr const char* kPartAlwaysKnown = "01FD";

enum class Lamp { Off, Yellow, Lime, Red };

// What the check needs of the main window.
struct CheckContext {
    std::string inGameName;  // the user's name in the game; empty matches no car
    bool createdRace = false;
};

struct PartsCheck {
    int result = 0;  // 0 clean, 1 no catalogue, 2 an unknown part; plus 1 for an unknown car name
    std::vector<std::string> lines;
};

struct CheckReport {
    int result = 0;  // 1 when any finding was made
    std::vector<std::string> lines;
    std::array<Lamp, kReplayCars> lamps{};
    // The car this user drove: the car whose driver is the in-game name (car 0 when this
    // user created the race); -1 when no car carries the name.
    int ownCarIndex = -1;
    bool passed() const { return result == 0; }
};

// checkparts: the car's part ids against the parts catalogue (nothing: missing).
PartsCheck checkparts(const Replay& replay, int car, const Catalogues& catalogues);

// cheatcheck: every car of the replay. The own car's setup integers and gear texts go
// into `current`.
CheckReport cheatcheck(const Replay& replay, const Catalogues& catalogues, const CheckContext& context,
                       ResultRecord& current);

// The car code as two upper-case hex digits.
std::string carCodeHex(int code);

}  // namespace lounge
