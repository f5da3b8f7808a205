// Unloads the lobby client library while one of its game watchers is inside the game's
// "ended" callback, as a game would, in a process of its own (a hang is the failure the
// parent test looks for):
//
//   vrxclint_unload_probe LIBRARY GAME_FOLDER waits|loads MODULE
//
// The library is loaded with the scripted system library (its path in the registry) and
// made to start the room game that the registry names ("AX" settings) through the exports,
// as the room server's start would. Once the game (told to hold in GAME_FOLDER) runs, it is
// released; while the callback of its end runs, the probe unloads the library. The callback
// either waits until that unload has returned ("waits") or, once it has begun, loads and
// unloads MODULE ("loads"). Exit code 0 when the unload returned, the callback returned,
// the library was unmapped afterwards and the game was collected; another code names the
// step that failed.
#include <dlfcn.h>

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

#include "VRXClient2/include/VRXClint.h"
#include "VRXClient2/tests/Eventually.h"
#include "VRXClient2/tests/fakes/FakeSystemLibrary.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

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

// The failure, and the library's log (in the working folder) to tell why.
int fail(int code, const char* what)
{
    std::fprintf(stderr, "unload probe: %s\n", what);
    std::ifstream log("VRXClient_Log.txt");
    for (std::string line; std::getline(log, line);)
        std::fprintf(stderr, "  %s\n", line.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return fail(2, "usage: vrxclint_unload_probe LIBRARY GAME_FOLDER waits|loads MODULE");
    const std::string libraryPath = argv[1];
    const fs::path gameFolder = argv[2];
    g_loads = std::strcmp(argv[3], "loads") == 0;
    g_module = argv[4];

    FakeSys_Reset();
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(3, dlerror());
    exported<decltype(&RegisterChatCallbacks)>(library, "RegisterChatCallbacks")(nullptr, nullptr, nullptr);
    exported<decltype(&RegisterListCallbacks)>(library, "RegisterListCallbacks")(nullptr, nullptr, nullptr, nullptr,
                                                                                nullptr);
    exported<decltype(&RegisterStatusCallbacks)>(library, "RegisterStatusCallbacks")(
        nullptr, nullptr, &gameRunning, nullptr, nullptr, nullptr, nullptr, nullptr);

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

    // The room server starts the game server, then the game: the library launches it.
    FakeSys_OnCall("VRXStartGameServer", 0x20D, &info, sizeof info, kFakeSysFromThread);
    const uint32_t none = 0;
    FakeSys_OnCall("VRXStartGame", 0x108, &none, sizeof none, kFakeSysFromThread);
    if (exported<decltype(&StartGameServer)>(library, "StartGameServer")(1) != 0)
        return fail(6, "no game server");
    if (!waitFor([] { return g_gameStarting; }))
        return fail(7, "the game was not started");
    int gamePid = 0;
    if (!clinttest::eventually([&] {
            std::ifstream report(gameFolder / "launched.txt");
            std::string line;
            if (std::getline(report, line) && line.rfind("pid=", 0) == 0)
                gamePid = std::stoi(line.substr(4));
            return gamePid > 0;
        }, kBound))
        return fail(8, "the game did not run");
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
    if (!clinttest::eventually([&] { return !mapped(libraryPath); }, kBound))
        return fail(13, "the library stayed mapped");
    const fs::path game = fs::path("/proc") / std::to_string(gamePid);
    if (!clinttest::eventually([&] { return !fs::exists(game); }, kBound))
        return fail(14, "the game was not collected");
    // The watcher's thread may still be on its way out after the unload it ran: the
    // process ends without tearing down what that thread may still touch.
    std::fflush(nullptr);
    std::_Exit(0);
}
