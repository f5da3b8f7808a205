// A stand-in for game 2 while it races: maps the game's fixed addresses, keeps the race
// values there (lobby/racing state, result slots with names, finish times and lap words,
// the local player's name, track and mode bytes) and changes them on command.
//
// Started by a test (usually through the lounge's own game launch, copied into a game
// folder under the game's executable name), it talks through two FIFOs in its working
// folder, made by the test before the start: commands arrive line by line on
// "fakegame.in", each answered on "fakegame.out" with "ok" or "error <why>"; "ready" goes
// out once the memory is mapped. Commands (numbers in decimal unless noted):
//   state HH        the state byte (hex; 80 = lobby)
//   local NAME      the local player's name
//   slot N NAME     result slot N's name (N 0..7; an empty NAME clears it)
//   time N T        slot N's finish time in 1/64 s
//   laps N L        slot N's first L lap words set (low 16 bits not zero), the rest 0
//   track HH        the track byte (hex)
//   mode HH         the mode byte (hex)
//   quit            end
// It ends by itself after two minutes and when the test process ends, so a failed test
// leaves nothing behind.
//
// Without the FIFOs (installed in the demo's game folders, started by the lounge) it
// plays one scripted race on its own: the lobby, a race, two finishers ("Racer", the
// local player, and "Rival") with the replay file the game writes after a race
// (Savedata/replay.rpl), the lobby again, and a little later it ends, as a player who
// quits after the race. Each race in the same folder ends differently: the races played
// there are counted in "fakegame.races", and the local player's finish time and laps
// follow the count (the first race: 5 laps in 1:18.12), so no two races in a row give the
// same result. FAKE_GAME_STEP_MS sets the length of one step of the script (1000 ms by
// default; the lounge's first poll comes after 10 s).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lounge/race/tests/SyntheticReplay.h"

namespace {

// The game's addresses, as the game release lays them out.
constexpr uintptr_t kStateByte = 0x5DFA1A;
constexpr uintptr_t kFirstSlotName = 0x5E7644;
constexpr uintptr_t kSlotStride = 600;
constexpr uintptr_t kTimeBeforeName = 84;
constexpr uintptr_t kLocalName = 0x60C890;
constexpr uintptr_t kModeByte = 0x699E44;
constexpr uintptr_t kTrackByte = 0x699F30;

// One mapping from the page of the first address to past the last one read (12 bytes).
constexpr uintptr_t kMapStart = kStateByte & ~uintptr_t{0xFFF};
constexpr uintptr_t kMapEnd = (kTrackByte + 12 + 0xFFF) & ~uintptr_t{0xFFF};

uint8_t* at(uintptr_t address)
{
    return reinterpret_cast<uint8_t*>(address);
}

void putName(uintptr_t address, const std::string& name)
{
    std::memset(at(address), 0, 32);
    std::memcpy(at(address), name.data(), std::min<std::size_t>(name.size(), 31));
}

uintptr_t slotName(int n)
{
    return kFirstSlotName + kSlotStride * static_cast<uintptr_t>(n);
}

int out = -1;

void reply(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(out, text.data(), text.size()) < 0)
        std::_Exit(3);
}

std::string apply(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    auto rest = [&in] {
        std::string text;
        std::getline(in >> std::ws, text);
        return text;
    };
    auto slot = [&in]() -> int {
        int n = -1;
        in >> n;
        return (n >= 0 && n < 8) ? n : -1;
    };
    if (verb == "state" || verb == "track" || verb == "mode") {
        std::string hex;
        in >> hex;
        const auto value = static_cast<uint8_t>(std::strtoul(hex.c_str(), nullptr, 16));
        *at(verb == "state" ? kStateByte : verb == "track" ? kTrackByte : kModeByte) = value;
        return "ok";
    }
    if (verb == "local") {
        putName(kLocalName, rest());
        return "ok";
    }
    if (verb == "slot") {
        const int n = slot();
        if (n < 0)
            return "error slot";
        putName(slotName(n), rest());
        return "ok";
    }
    if (verb == "time") {
        const int n = slot();
        unsigned time = 0;
        in >> time;
        if (n < 0)
            return "error slot";
        at(slotName(n) - kTimeBeforeName)[0] = static_cast<uint8_t>(time & 0xFF);
        at(slotName(n) - kTimeBeforeName)[1] = static_cast<uint8_t>((time >> 8) & 0xFF);
        return "ok";
    }
    if (verb == "laps") {
        const int n = slot();
        int laps = 0;
        in >> laps;
        if (n < 0)
            return "error slot";
        for (int k = 1; k <= 8; ++k) {
            // High half set on every word: only the low half tells a lap.
            const uint32_t word = k <= laps ? 0x00070000u + 900u + static_cast<uint32_t>(k) : 0x00070000u;
            std::memcpy(at(slotName(n) - kTimeBeforeName + 4 * static_cast<uintptr_t>(k)), &word, 4);
        }
        return "ok";
    }
    return "error unknown command";
}

bool mapGame()
{
    void* mapped = ::mmap(at(kMapStart), kMapEnd - kMapStart, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped == MAP_FAILED || mapped != at(kMapStart))
        return false;
    *at(kStateByte) = 0x80;
    return true;
}

void step(unsigned count)
{
    static const unsigned stepMs = [] {
        const char* text = std::getenv("FAKE_GAME_STEP_MS");
        const unsigned long value = text ? std::strtoul(text, nullptr, 10) : 1000;
        return static_cast<unsigned>(value > 0 && value <= 10000 ? value : 1000);
    }();
    ::usleep(static_cast<useconds_t>(count * stepMs * 1000));
}

// The races played in the working folder so far, counting this one.
unsigned countRace()
{
    constexpr const char* kCountFile = "fakegame.races";
    unsigned before = 0;
    std::ifstream(kCountFile) >> before;
    std::ofstream(kCountFile, std::ios::trunc) << before + 1 << "\n";
    return before;
}

// The game writes a new replay after every race: its change time is later than the last
// one's, also when two races end within the same second.
void writeReplay(const racetest::SyntheticReplay& replay, const char* path)
{
    struct stat previous {};
    const bool hadOne = ::stat(path, &previous) == 0;
    replay.write(path);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (hadOne && now.tv_sec <= previous.st_mtim.tv_sec) {
        const timespec times[2] = {{0, UTIME_OMIT}, {previous.st_mtim.tv_sec + 1, 0}};
        ::utimensat(AT_FDCWD, path, times, 0);
    }
}

// The race of the demo, on its own: the commands a test would send, at a person's pace.
int playScriptedRace()
{
    if (!mapGame()) {
        std::fprintf(stderr, "fake game: cannot map the game's addresses\n");
        return 2;
    }
    const unsigned race = countRace();
    const unsigned laps = 5 - race % 3;
    const unsigned time = 1000 * laps + 23 * (race % 4);  // 1/64 s: about 15.6 s a lap
    for (const char* line : {"local Racer", "track 38", "mode 9A"})
        apply(line);
    step(12);  // the lobby, seen by the lounge's first poll
    apply("state 01");
    step(8);
    for (const std::string& line : {std::string("slot 0 Rival"), "time 0 " + std::to_string(time - 500),
                                    std::string("slot 1 Racer"), "time 1 " + std::to_string(time),
                                    "laps 1 " + std::to_string(laps)})
        apply(line);
    racetest::SyntheticReplay replay;
    replay.track("ring1").damage(1);
    for (int n = 0; n < 2; ++n)
        replay.car(n).driver(n == 0 ? "Racer" : "Rival").description("Roadster").code(0xA0).model("roadmdl")
            .physics("roadphys").spec("roadspec").sound("roadsnd").standard().part(0, 0x0101);
    ::mkdir("Savedata", 0755);
    writeReplay(replay, "Savedata/replay.rpl");
    apply("state 80");  // the race is over: back in the lobby, where the lounge's poll finds the result
    step(12);
    return 0;  // the player quits
}

}  // namespace

int main()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(120);
    const int in = ::open("fakegame.in", O_RDWR);
    out = ::open("fakegame.out", O_RDWR);
    if (in < 0 && out < 0 && errno == ENOENT)
        return playScriptedRace();
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "fake game: no command FIFOs in the working folder\n");
        return 2;
    }
    if (!mapGame()) {
        reply("error cannot map the game's addresses");
        return 2;
    }
    reply("ready");

    std::string pending;
    char chunk[256];
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got <= 0)
            return 0;
        pending.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit") {
                reply("ok");
                return 0;
            }
            reply(apply(line));
        }
    }
}
