// Game launch (axstart): starts game 2, game 1 or game 1's car-set mixer tool from the
// game folder, with the game folder as working folder, and keeps the started process's
// id. A game this lounge started and that still runs is not started a second time; a
// copy of game 2 started from elsewhere blocks the start. A started game is handed to
// the application's child collector, which waits for it as it ends.
#pragma once

#include "platform/Process.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

struct MainState;

inline constexpr const char* kGame2Exe = "apexline.exe";
inline constexpr const char* kGame1Exe = "ostreline.exe";
inline constexpr const char* kMixerExe = "VTR TZ Mixer\\Mixer.exe";
inline constexpr const char* kDefaultCarSet = "default";
inline constexpr const char* kOtherCopyMessage =
    "RDN must start AX - Please close the version running and return to lounge";

// True for a car set the mixer may be given: letters, digits, ".", "_" and "-", at least one.
bool isSafeCarSet(std::string_view carSet);

// The mixer's arguments for a car set: "load:" + set, "cars:" + ("original" for the
// default set, else "ep"), "start".
std::vector<std::string> mixerArguments(std::string_view carSet);

class GameLauncher {
public:
    enum class Outcome {
        Started,           // gamePid is the new process
        AlreadyRunning,    // the game this lounge started still runs: nothing started
        OtherCopyRunning,  // game 2 runs from elsewhere: nothing started
        BadCarSet,         // the car set holds other characters: nothing started
        StartFailed,       // the program could not be started (error says why)
        NoGame,            // a selector of no game
    };
    struct Result {
        Outcome outcome = Outcome::NoGame;
        std::string error;
    };
    using ProcessFinder = std::function<std::vector<platform::ProcessEntry>(std::string_view name)>;
    // Takes over a started game, to wait for it as it ends; one that has ended already
    // may be collected during the call.
    using ChildHandover = std::function<void(platform::ProcessId pid)>;

    // The finder lists running processes by executable name (the process snapshot); the
    // handover gives each started game to the application's child collector.
    explicit GameLauncher(ProcessFinder finder = platform::findProcessesByName,
                          ChildHandover handover = handToApplication);
    static void handToApplication(platform::ProcessId pid);

    // axstart: for state.gameSelector "AX" game 2; "TZ" the mixer with `carSet` when
    // mixerPresent, else game 1. Sets raceStarted and gamePid as it starts.
    Result axstart(MainState& state, std::string_view carSet) const;

    // The earlier build's launch: the chosen executable `gameExe` itself, or with the
    // mixer present gameFolder + "\VTR TZ Mixer\Mixer.exe" with `carSet`; no other
    // copy is looked for. Sets raceStarted at every attempt, and gamePid as it starts.
    Result axstartExe(MainState& state, const std::string& gameExe, std::string_view carSet) const;

private:
    // `program` is a whole Windows path; the game folder is the working folder.
    Result start(MainState& state, const std::string& program, const std::vector<std::string>& arguments) const;

    ProcessFinder m_finder;
    ChildHandover m_handover;
};

}  // namespace lounge
