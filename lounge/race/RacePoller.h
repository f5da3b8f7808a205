// The race window's poll of game 2: on every timer tick it reads the game's state byte,
// the local player's name, the track and the mode from the game's memory, tells the
// lounge server the race status ("~A~") and the track ("~C~") when this client created
// the race, takes the user's own finish time when the game returns to its lobby, and
// then runs the post-race step. Plain C++ over a memory reader and a timer.
#pragma once

#include "lounge/race/GameMemory.h"
#include "lounge/race/PollTimer.h"
#include "lounge/race/RaceMonitorView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lounge {

struct MainState;

// The game's addresses (the one supported release) and the poll's timing.
namespace game_memory {
inline constexpr uint64_t kStateByte = 0x5DFA1A;
inline constexpr uint64_t kFirstSlotName = 0x5E7644;
inline constexpr uint64_t kSlotStride = 600;
inline constexpr uint64_t kTimeBeforeName = 84;
inline constexpr uint64_t kLocalName = 0x60C890;
inline constexpr uint64_t kTrackByte = 0x699F30;
inline constexpr uint64_t kModeByte = 0x699E44;
inline constexpr std::size_t kReadSize = 12;
inline constexpr uint8_t kLobbyState = 0x80;
inline constexpr int kSlots = 8;
inline constexpr int kLapWords = 8;
}  // namespace game_memory

inline constexpr int kFirstPollMs = 10000;
inline constexpr int kLobbyPollMs = 1000;
inline constexpr int kRacingPollMs = 6000;

inline constexpr const char* kStatusOpening = "Opening";
inline constexpr const char* kStatusLobby = "Lobby";
inline constexpr const char* kStatusRacing = "Racing";
inline constexpr const char* kGame2Executable = "apexline.exe";
inline constexpr const char* kGame2CdExecutable = "apexline.icd";
inline constexpr const char* kDnf = "DNF";

// resultcon: a time in 1/64 s as "m:ss.hh"; "DNF" above 65,000 or at 1,000 and below.
std::string resultcon(int time);

// True for the track codes of the five circuit tracks, the only ones with a lap count.
bool isCircuitTrack(std::string_view trackCode);

// joiner: the "~P~" roster line's address (up to the first 0xAC) and name (the rest);
// nothing for a line without 0xAC.
struct RosterLine {
    std::string address;
    std::string name;
};
std::optional<RosterLine> joiner(std::string_view payload);

class RacePoller {
public:
    // `postRace` is the post-race step that ends every tick of game 2.
    RacePoller(MainState& state, GameMemory& memory, PollTimer& timer, RaceMonitorView& view,
               std::function<void()> postRace);

    // The window is shown: the poll starts (first tick after 10 s); the race's creator
    // reports "Opening". The window then starts the game.
    void FormActivate();
    // The window closes: no race, no creator, no poll.
    void FormClose();
    // One tick of the poll.
    void Timer1Timer();
    // Reports a status to the lounge server when it differs from the last one.
    void phstatus(const std::string& status);

    // The game's executable path for this state (upper case).
    std::string executablePath() const;

private:
    bool read(const std::string& exe, uint64_t address, uint8_t* buffer);
    std::string readText(const std::string& exe, uint64_t address, bool& ok);
    void takeOwnResult(const std::string& exe);

    MainState& m_state;
    GameMemory& m_memory;
    PollTimer& m_timer;
    RaceMonitorView& m_view;
    std::function<void()> m_postRace;
};

}  // namespace lounge
