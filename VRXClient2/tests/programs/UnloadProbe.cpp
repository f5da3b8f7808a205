// Unloads the lobby client library, without ExitCommunicate, while a room game that it
// launched is at a chosen point, as a game would, in a process of its own (a hang is the
// failure the parent test looks for):
//
//   vrxclint_unload_probe LIBRARY GAME_FOLDER waits|loads|starts|ends MODULE|ROUNDS|-
//
// The library is loaded with the scripted system library (its path in the registry) and
// made to start the room game that the registry names ("AX" settings) through the exports,
// as the room server's start would.
//
// "waits" and "loads": once the game (told to hold in GAME_FOLDER) runs, auto-launch is
// turned off (StartGameServer(0)) and the game released; while the callback of its end
// runs, the probe unloads the library. The callback either waits until that unload has
// returned ("waits") or, once it has begun, loads and unloads MODULE ("loads"). Exit code 0
// when the unload returned, the callback returned, the library was unmapped afterwards and
// the game was collected.
//
// "starts": ROUNDS rounds, each in a child process, unloading the library while the room
// callback tells the game that its game is starting (on the system library's delivery
// thread, under its lock), the callback waiting until the unload has returned or the
// library's detach has begun. In even rounds that is the game this client started itself;
// in odd rounds a second start from the room server after the first game has ended, with
// no call of the game between. Auto-launch stays on, so the library stays loaded. Exit
// code 0 when every round's unload returned, every start launched its game and was told
// its end, every game was collected and the library was still mapped once their watchers
// had gone.
//
// "ends": auto-launch is on and the room server starts two games (both told to hold); the
// game calls ExitCommunicate and unloads the library, which the games' watchers keep. The
// first game ends, and its watcher is held on its way out, once it has given up its share of
// the library's hold (the pause point that this program defines), while the second game
// ends and its watcher's thread ends. Exit code 0 when the library stayed mapped while the
// first watcher was held in its code, went once that watcher had left, and both games were
// collected.
//
// Another exit code names the step that failed.
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VRXClient2/include/VRXClint.h"
#include "VRXClient2/tests/fakes/FakeSystemLibrary.h"
#include "tests/support/Eventually.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);
constexpr int32_t kRoomServer = 2;  // the fake's second server: lobby 1, room 2
constexpr uint32_t kStartGame = 0x108;

std::mutex g_lock;
std::condition_variable g_changed;
bool g_gameStarting = false;   // guarded by g_lock
bool g_inCallback = false;     // guarded by g_lock
bool g_unloadStarted = false;  // guarded by g_lock
bool g_unloadReturned = false; // guarded by g_lock
bool g_callbackDone = false;   // guarded by g_lock
bool g_callbackFailed = false; // guarded by g_lock
bool g_loads = false;
std::string g_module;

// "starts": what the round's callbacks were told, and where the unload is made.
int g_startsTold = 0;                                     // guarded by g_lock
int g_endsTold = 0;                                       // guarded by g_lock
int g_unloadAtStart = 1;                                  // the round's start (1 or 2) held for the unload
decltype(&GetLobbyUserCount) g_lobbyUserCount = nullptr;  // of the round's library

// "ends": the first watcher to leave is held until the probe lets it go.
bool g_holdFirstWatcher = false;
int g_watchersLeaving = 0;      // guarded by g_lock
bool g_firstWatcherLetGo = false; // guarded by g_lock

template <typename Condition>
bool waitFor(Condition condition)
{
    std::unique_lock guard(g_lock);
    return g_changed.wait_for(guard, kBound, condition);
}

void set(bool& flag)
{
    {
        std::lock_guard guard(g_lock);
        flag = true;
    }
    g_changed.notify_all();
}

bool isSet(const bool& flag)
{
    std::lock_guard guard(g_lock);
    return flag;
}

int count(int& told)
{
    int now;
    {
        std::lock_guard guard(g_lock);
        now = ++told;
    }
    g_changed.notify_all();
    return now;
}

}  // namespace

// The library's pause point for a watcher that has given up its share of the hold, with its
// thread still in the library's code; exported from this program (see its build).
extern "C" void vrxclint_watcher_leaving()
{
    if (!g_holdFirstWatcher)
        return;
    std::unique_lock guard(g_lock);
    if (++g_watchersLeaving != 1)
        return;
    g_changed.notify_all();
    g_changed.wait_for(guard, kBound, [] { return g_firstWatcherLetGo; });
}

namespace {

void gameRunning(void*, uint32_t, int32_t running)
{
    if (running) {
        set(g_gameStarting);
        return;
    }
    set(g_inCallback);
    bool ok;
    if (g_loads) {
        ok = waitFor([] { return g_unloadStarted; });
        void* module = ok ? dlopen(g_module.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        ok = module && dlclose(module) == 0;
    } else {
        ok = waitFor([] { return g_unloadReturned; });
    }
    std::lock_guard guard(g_lock);
    g_callbackFailed = !ok;
    g_callbackDone = true;
    g_changed.notify_all();
}

// "starts": the start held for the unload keeps the delivery thread (and the system
// library's lock) until the unload has returned or has begun the library's detach (the
// object is gone: an export answers -75). The library stays mapped meanwhile: its detach
// logs off the servers, which waits for that lock.
void gameStartsAndEnds(void*, uint32_t, int32_t running)
{
    if (!running) {
        count(g_endsTold);
        return;
    }
    const auto unloading = [] { return isSet(g_unloadReturned) || g_lobbyUserCount() == VRX_LOBBY_NOT_CONNECTED; };
    if (count(g_startsTold) == g_unloadAtStart && !testsupport::eventually(unloading, kBound))
        set(g_callbackFailed);
}

template <typename Function>
Function exported(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

std::string bytes(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }

RiffRecord riff(const char* name, uint32_t commId)
{
    RiffRecord record{};
    std::strncpy(record.channelName, name, sizeof record.channelName - 1);
    record.commId = commId;
    record.protocol = 33;
    record.access = 1;
    return record;
}

std::string riffList(std::initializer_list<RiffRecord> entries)
{
    const EntryListHeader header{832, static_cast<uint32_t>(entries.size())};
    std::string list = bytes(&header, sizeof header);
    for (const RiffRecord& entry : entries)
        list += bytes(&entry, sizeof entry);
    return list;
}

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    const std::string name = fs::canonical(library).string();
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    return false;
}

// The process ids of the games started so far, from their reports.
std::vector<int> launchedGames(const fs::path& gameFolder)
{
    std::vector<int> games;
    std::ifstream report(gameFolder / "launched.txt");
    for (std::string line; std::getline(report, line);)
        if (line.rfind("pid=", 0) == 0)
            games.push_back(std::stoi(line.substr(4)));
    return games;
}

bool collected(int pid) { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }

// The failure, and the library's log (in the working folder) to tell why.
int fail(int code, const char* what)
{
    std::fprintf(stderr, "unload probe: %s\n", what);
    std::ifstream log("VRXClient_Log.txt");
    for (std::string line; std::getline(log, line);)
        std::fprintf(stderr, "  %s\n", line.c_str());
    return code;
}

// Loads the library, registers the game's blocks (status slot 2: gameRunning) and takes it
// into the room "AX Race", whose server starts the game server and then the game when
// asked (StartGameServer). 0 with the library, or the failure's exit code.
int loadIntoRoom(const std::string& libraryPath, GameRunningCallback gameRunning, void*& library)
{
    FakeSys_Reset();
    library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(3, dlerror());
    exported<decltype(&RegisterChatCallbacks)>(library, "RegisterChatCallbacks")(nullptr, nullptr, nullptr);
    exported<decltype(&RegisterListCallbacks)>(library, "RegisterListCallbacks")(nullptr, nullptr, nullptr, nullptr,
                                                                                nullptr);
    exported<decltype(&RegisterStatusCallbacks)>(library, "RegisterStatusCallbacks")(
        nullptr, nullptr, gameRunning, nullptr, nullptr, nullptr, nullptr, nullptr);

    // The lobby lists the room "AX Race", whose server lists its "LOBBY".
    const std::string lobbies = riffList({riff("CTRL", 0), riff("LOBBY", 1), riff("AX Race", 2)});
    FakeSys_OnCall("VRXGetRIFFList", 0x401, lobbies.data(), static_cast<uint32_t>(lobbies.size()), kFakeSysFromThread);
    if (exported<decltype(&ConnectToLobbyServer)>(library, "ConnectToLobbyServer")("ann", 7, nullptr, 0, nullptr, 0) !=
        0)
        return fail(4, "no lobby");
    ServerInfoRecord info{};
    std::strcpy(info.address, "127.0.0.1");
    info.words[0] = 7777;
    FakeSys_OnCall("VRXGetServerInfo", 0x20D, &info, sizeof info, kFakeSysFromThread);
    FakeSys_ClearReactions("VRXGetRIFFList");
    const std::string rooms = riffList({riff("CTRL", 0), riff("LOBBY", 1)});
    FakeSys_OnCall("VRXGetRIFFList", 0x401, rooms.data(), static_cast<uint32_t>(rooms.size()), kFakeSysFromThread);
    if (exported<decltype(&ConnectToRoomServer)>(library, "ConnectToRoomServer")("AX Race", "") != 0)
        return fail(5, "no room server");

    FakeSys_OnCall("VRXStartGameServer", 0x20D, &info, sizeof info, kFakeSysFromThread);
    const uint32_t none = 0;
    FakeSys_OnCall("VRXStartGame", kStartGame, &none, sizeof none, kFakeSysFromThread);
    return 0;
}

// "waits" and "loads": the unload while the callback of the game's end runs.
int unloadWhileTellingTheEnd(const std::string& libraryPath, const fs::path& gameFolder)
{
    void* library = nullptr;
    if (const int failed = loadIntoRoom(libraryPath, &gameRunning, library))
        return failed;
    // The room server starts the game server, then the game: the library launches it.
    if (exported<decltype(&StartGameServer)>(library, "StartGameServer")(1) != 0)
        return fail(6, "no game server");
    if (!waitFor([] { return g_gameStarting; }))
        return fail(7, "the game was not started");
    int gamePid = 0;
    if (!testsupport::eventually([&] {
            const std::vector<int> games = launchedGames(gameFolder);
            gamePid = games.empty() ? 0 : games.front();
            return gamePid > 0;
        }, kBound))
        return fail(8, "the game did not run");
    // Auto-launch keeps the library loaded while it is on (the room server's start then
    // goes to the game's StartGame notification); the running game's watcher keeps it.
    if (exported<decltype(&StartGameServer)>(library, "StartGameServer")(0) != 0)
        return fail(21, "auto-launch stayed on");
    std::ofstream(gameFolder / "release").put('\n');
    if (!waitFor([] { return g_inCallback; }))
        return fail(9, "the game's end was not told");

    set(g_unloadStarted);
    if (dlclose(library) != 0)
        return fail(10, dlerror());
    set(g_unloadReturned);
    if (!waitFor([] { return g_callbackDone; }))
        return fail(11, "the callback did not return");
    if (g_callbackFailed)
        return fail(12, "the callback could not do its part");
    if (!testsupport::eventually([&] { return !mapped(libraryPath); }, kBound))
        return fail(13, "the library stayed mapped");
    if (!testsupport::eventually([&] { return collected(gamePid); }, kBound))
        return fail(14, "the game was not collected");
    return 0;
}

// "starts": one round, the unload while a start of the room's game is being told.
int unloadWhileStarting(const std::string& libraryPath, const fs::path& gameFolder, bool second)
{
    g_unloadAtStart = second ? 2 : 1;
    fs::remove(gameFolder / "launched.txt");
    void* library = nullptr;
    if (const int failed = loadIntoRoom(libraryPath, &gameStartsAndEnds, library))
        return failed;
    g_lobbyUserCount = exported<decltype(&GetLobbyUserCount)>(library, "GetLobbyUserCount");
    const std::size_t threads = testsupport::threadCount();
    if (exported<decltype(&StartGameServer)>(library, "StartGameServer")(1) != 0)
        return fail(6, "no game server");
    if (second) {
        // The server starts the next game once the first has ended and its watcher has gone.
        if (!waitFor([] { return g_endsTold == 1; }) ||
            !testsupport::eventually([&] { return testsupport::threadCount() == threads; }, kBound))
            return fail(15, "the first game's end was not told");
        const uint32_t none = 0;
        FakeSys_Deliver(kRoomServer, kStartGame, &none, sizeof none);
    }
    if (!waitFor([] { return g_startsTold == g_unloadAtStart; }))
        return fail(7, "the game was not started");

    set(g_unloadStarted);
    if (dlclose(library) != 0)
        return fail(10, dlerror());
    set(g_unloadReturned);
    if (!waitFor([] { return g_endsTold == g_unloadAtStart; }))
        return fail(16, "the start's end was not told");
    if (isSet(g_callbackFailed))
        return fail(17, "the start was held in vain");
    // A game for every start, the server's second one included.
    const std::vector<int> games = launchedGames(gameFolder);
    if (games.size() != static_cast<std::size_t>(g_unloadAtStart))
        return fail(18, "not every start launched its game");
    for (const int game : games)
        if (!testsupport::eventually([&] { return collected(game); }, kBound))
            return fail(14, "the game was not collected");
    // With auto-launch on, the library stays until the process ends.
    if (!testsupport::eventually([&] { return testsupport::threadCount() == threads; }, kBound))
        return fail(22, "a watcher stayed");
    if (!mapped(libraryPath))
        return fail(23, "the library went while auto-launch was on");
    return 0;
}

// "ends": two auto-launched games end one after the other after ExitCommunicate and the
// unload.
int gamesEndAfterTheUnload(const std::string& libraryPath, const fs::path& gameFolder)
{
    g_unloadAtStart = 0;  // no start is held
    g_holdFirstWatcher = true;
    void* library = nullptr;
    if (const int failed = loadIntoRoom(libraryPath, &gameStartsAndEnds, library))
        return failed;
    if (exported<decltype(&StartGameServer)>(library, "StartGameServer")(1) != 0)
        return fail(6, "no game server");
    if (!waitFor([] { return g_startsTold == 1; }))
        return fail(7, "the game was not started");
    const uint32_t none = 0;
    FakeSys_Deliver(kRoomServer, kStartGame, &none, sizeof none);
    std::vector<int> games;
    if (!waitFor([] { return g_startsTold == 2; }) ||
        !testsupport::eventually([&] { return (games = launchedGames(gameFolder)).size() == 2; }, kBound))
        return fail(7, "the second game was not started");

    if (exported<decltype(&ExitCommunicate)>(library, "ExitCommunicate")() != 0)
        return fail(24, "ExitCommunicate failed");
    if (dlclose(library) != 0)
        return fail(10, dlerror());
    if (!mapped(libraryPath))
        return fail(25, "the library went while its games ran");

    std::ofstream(gameFolder / ("release." + std::to_string(games[0]))).put('\n');
    if (!waitFor([] { return g_watchersLeaving == 1; }))
        return fail(26, "the first game's watcher did not leave");
    const std::size_t threads = testsupport::threadCount();
    std::ofstream(gameFolder / ("release." + std::to_string(games[1]))).put('\n');
    if (!testsupport::eventually([&] { return testsupport::threadCount() == threads - 1; }, kBound))
        return fail(27, "the second game's watcher did not end");
    if (!mapped(libraryPath))
        return fail(28, "the library went while the first watcher was still in its code");

    set(g_firstWatcherLetGo);
    if (!testsupport::eventually([&] { return testsupport::threadCount() == threads - 2; }, kBound))
        return fail(29, "the first game's watcher did not end");
    if (!testsupport::eventually([&] { return !mapped(libraryPath); }, kBound))
        return fail(13, "the library stayed mapped");
    for (const int game : games)
        if (!testsupport::eventually([&] { return collected(game); }, kBound))
            return fail(14, "the game was not collected");
    return 0;
}

// Each round in a child process of its own, which loads the library once: a library loaded
// again in one process could land on the pages of the one before, whose unload the
// thread sanitizer does not see (it would take that library's accesses for the new one's).
// This process starts no thread, so each child starts as a process of one thread.
int unloadWhileStartingRounds(const std::string& libraryPath, const fs::path& gameFolder, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        if (child < 0)
            return fail(19, "no child process");
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a hung round goes with this process
            // Odd rounds: the room server's second start, once this client's own game has ended.
            const int failed = unloadWhileStarting(libraryPath, gameFolder, round % 2 == 1);
            if (failed)
                std::fprintf(stderr, "unload probe: round %d\n", round);
            // A watcher's thread may still be on its way out after the unload it ran.
            std::fflush(nullptr);
            std::_Exit(failed);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return fail(20, "a round did not end");
        if (WEXITSTATUS(status) != 0)
            return WEXITSTATUS(status);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return fail(2, "usage: vrxclint_unload_probe LIBRARY GAME_FOLDER waits|loads|starts|ends MODULE|ROUNDS|-");
    const std::string libraryPath = argv[1];
    const fs::path gameFolder = argv[2];
    int failed;
    if (std::strcmp(argv[3], "starts") == 0) {
        failed = unloadWhileStartingRounds(libraryPath, gameFolder, std::atoi(argv[4]));
    } else if (std::strcmp(argv[3], "ends") == 0) {
        failed = gamesEndAfterTheUnload(libraryPath, gameFolder);
    } else {
        g_loads = std::strcmp(argv[3], "loads") == 0;
        g_module = argv[4];
        failed = unloadWhileTellingTheEnd(libraryPath, gameFolder);
    }
    // A watcher's thread may still be on its way out after the unload it ran, or be held in
    // the library's code: the process ends without tearing down what that thread may touch.
    std::fflush(nullptr);
    std::_Exit(failed);
}
