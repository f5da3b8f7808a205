// The post-race step: after a game-2 race, once the game has written a newer replay and
// the poll has taken a finish time, the replay is checked for cheats and illegal setups;
// a clean race fills the result record and, with more than one racer, is reported to the
// lounge server ("~G~"); the record goes to the results log. Replays may be kept as
// copies (".rpl", ".err" for a failed check) that never replace an existing file.
#pragma once

#include "lounge/race/Replay.h"
#include "lounge/race/RaceMonitorView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lounge {

struct MainState;

inline constexpr const char* kReplayFile = "\\Savedata\\replay.rpl";
inline constexpr const char* kReplayCopyFolder = "\\Savedata\\Replays\\";

// Seconds since the epoch of a file's last change (Windows-style path); -1 when there is
// no such file.
int64_t fileAge(const std::string& windowsPath);

// Copies a file to `target` unless `target` exists (it is then left as it is). False
// when nothing was copied.
bool copyWithoutReplacing(const std::string& sourceWindowsPath, const std::string& targetWindowsPath);

// The mode digits: the collision digit ("4" collisions and damage on, "3" damage only,
// "2" collisions only, none when both are off) and the direction digit ("1" forward,
// "2" backward, "3" forward mirrored, "4" backward mirrored).
std::string modeDigits(const Replay& replay);
// "Fwd", "Bwd", "Fwd / M", "Bwd / M".
std::string directionText(const Replay& replay);
// Field h of the report: laps - 1 for a lap count above 0, else the count ("0" when
// the field holds no number).
std::string lapsField(std::string_view laps);

// The values of a result report, before coding.
struct ResultReport {
    std::string loginName;   // a
    std::string finishTime;  // b, 1/64 s
    std::string track;       // c
    std::string mode;        // d
    std::string carCode;     // e, two hex digits
    std::string modded;      // f
    std::string raceHost;    // g
    std::string laps;        // h
    std::string callerWord;  // aa plain, j coded
};
// "~G~" + "aa=" + W + "&a=" + P(a) ... "&j=" + P(W): every value but aa through
// spacestrip and then the digit codec, each with its own random prefix. The digit codec
// carries kDigitCodecMaxLength characters: a longer race host (a name the lounge server
// listed, only naming the race) is cut to that; any other longer value would, cut, name
// another user, caller or result, so the report cannot be built: nullopt, with the
// field's name ("a", "b", ... "j") in *refused when given. Never throws.
std::optional<std::string> tryResultReportMessage(const ResultReport& report, std::string* refused = nullptr);
// The same, throwing CodecError where tryResultReportMessage gives nullopt.
std::string resultReportMessage(const ResultReport& report);
// The system line shown instead of a report that could not be built.
std::string reportRefusedLine(std::string_view field);

class PostRace {
public:
    PostRace(MainState& state, RaceMonitorView& view);

    // The step; a tick of the poll runs it. Throws std::runtime_error when the replay,
    // a catalogue or the results log exists but cannot be read or written; never for
    // the values of the race (a report that cannot be built is left out with a system
    // line, and the race is still logged).
    void run();

private:
    MainState& m_state;
    RaceMonitorView& m_view;
};

}  // namespace lounge
