// The game-server host choice in a game's process: loads the lobby client library (which
// binds the system library), joins the room server, has the game call
// StartGameServer(1) and give up its wait through the idle slot (-51), and lets the room
// server list three hosts, measured by the stand-in analyzer that this program holds:
//
//   vrxdll_host_choice_probe choose|unload
//
// "choose": the hosts answer at 60, 20 and 35 ms; the room server must be asked for the
// game server on the second host, each host measured by the analyzer's five calls in order.
//
// "unload": the hosts do not answer. Once the system library's delivery thread stands at
// the boundary between the first host and the second (entering the second host's
// measurement, or entering the system loader for the analyzer, whichever it does there),
// it is held, and the game unloads the lobby client library without ExitCommunicate; the
// delivery thread is let go once that unload holds the loader (its log-off of the room
// server arrives). The unload must return within 5 s, and the process run on.
//
// The program defines dlclose, so that it sees the library's own calls of it. Exit code 0
// when all held; another names the step that failed. A hang or a crash is a failure too.
#include <dlfcn.h>

#include <atomic>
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
#include "tests/support/BinderTestSupport.h"
#include "VRXClient2/tests/RaceServerSetup.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/RoomPeer.h"
#include "tests/support/Eventually.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 20s;
// The longest the unload may take: the log-offs and at most the host being measured.
constexpr auto kUnloadBound = 5s;
constexpr char kDLLKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";
constexpr uint32_t kUserId = 11;
constexpr uint16_t kLogOff = 0x104;
constexpr uint16_t kSendGameServersList = 0x309;
constexpr uint16_t kStartGameServer = 0x10A;

std::thread::id g_mainThread;
std::atomic<void*> g_analyzer{nullptr};  // this program's handle of the stand-in
std::atomic<bool> g_cancelWaits{false};  // the idle slot cancels the game's waits
std::atomic<bool> g_holdAtBoundary{false};  // "unload": the delivery thread is held between hosts

// Raised once by one thread, waited for by others.
class Event {
public:
    void raise()
    {
        {
            std::lock_guard guard(m_lock);
            m_raised = true;
        }
        m_changed.notify_all();
    }
    bool raised()
    {
        std::lock_guard guard(m_lock);
        return m_raised;
    }
    bool wait()
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, kBound, [this] { return m_raised; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_raised = false;  // guarded by m_lock
};

Event g_loaderAtBoundary;  // another thread unloads the analyzer
Event g_unloadBegun;       // the room server's log-off arrived

int32_t idle(void*) { return g_cancelWaits.load() ? 1 : 0; }

// The stand-in's controls.
struct Analyzer {
    void (*rate)(const char*, uint16_t);
    void (*holdInit)(int32_t);
    int32_t (*held)();
    void (*release)();
    void (*calls)(char*, int32_t);
};

template <typename Function>
Function exported(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

std::string folderLog(const char* file)
{
    std::ifstream in(file);
    std::string text, line;
    while (std::getline(in, line))
        text += "  " + line + "\n";
    return text;
}

int fail(int code, const std::string& what)
{
    std::fprintf(stderr, "host choice probe: %s\n%s%s", what.c_str(), folderLog("VRXClient_Log.txt").c_str(),
                 folderLog("VRXDLL_Log.txt").c_str());
    std::fflush(nullptr);
    return code;
}

// The host text of the first START_GAME_SERVER on the connection ("(none)" without one).
std::string startedOn(peers::LobbyPeer& wire, std::size_t connection)
{
    for (const auto& message : wire.received(connection)) {
        if (message.opcode != kStartGameServer)
            continue;
        const peers::lobby::GameServerAsked asked = peers::lobby::readGameServerAsked(message.body);
        return asked.ok ? asked.host : "(unreadable)";
    }
    return "(none)";
}

int run(bool unload)
{
    void* analyzerModule = dlopen(HELD_ANALYZER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!analyzerModule)
        return fail(3, dlerror());
    g_analyzer = analyzerModule;
    const Analyzer analyzer{exported<decltype(Analyzer::rate)>(analyzerModule, "HeldAnalyzer_Rate"),
                            exported<decltype(Analyzer::holdInit)>(analyzerModule, "HeldAnalyzer_HoldInit"),
                            exported<decltype(Analyzer::held)>(analyzerModule, "HeldAnalyzer_Held"),
                            exported<decltype(Analyzer::release)>(analyzerModule, "HeldAnalyzer_Release"),
                            exported<decltype(Analyzer::calls)>(analyzerModule, "HeldAnalyzer_Calls")};
    if (!analyzer.rate || !analyzer.holdInit || !analyzer.held || !analyzer.release || !analyzer.calls)
        return fail(3, "the stand-in analyzer lacks its controls");

    // The room server lists no hosts by itself.
    peers::LobbyPeer lobby;
    if (!clinttest::startLobbyWithRaceServer(lobby))
        return fail(4, "no servers");
    peers::RoomPeer& room = lobby.room();
    room.script(kSendGameServersList, peers::RoomPeer::Play::Silent);

    auto& registry = platform::Registry::instance();
    if (!registry.setString(kDLLKey, "VRXDLL", VRXDLL_LIBRARY_PATH) ||
        !registry.setString(kDLLKey, "LoginClient", VRXLOGIN_LIBRARY_PATH) ||
        !registry.setString(kDLLKey, "AnalyzeAPI", HELD_ANALYZER_PATH))
        return fail(5, "no registry");

    void* client = dlopen(VRXCLINT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!client)
        return fail(6, dlerror());
    exported<decltype(&RegisterChatCallbacks)>(client, "RegisterChatCallbacks")(nullptr, nullptr, nullptr);
    exported<decltype(&RegisterListCallbacks)>(client, "RegisterListCallbacks")(nullptr, nullptr, nullptr, nullptr,
                                                                               nullptr);
    exported<decltype(&RegisterStatusCallbacks)>(client, "RegisterStatusCallbacks")(
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &idle, nullptr);
    const int32_t inLobby = exported<decltype(&ConnectToLobbyServer)>(client, "ConnectToLobbyServer")(
        "ann", kUserId, "127.0.0.1", lobby.port(), nullptr, 0);
    if (inLobby != 0)
        return fail(7, "ConnectToLobbyServer gave " + std::to_string(inLobby));
    const int32_t inRoom = exported<decltype(&ConnectToRoomServer)>(client, "ConnectToRoomServer")("AX Race Server", "");
    if (inRoom != 0)
        return fail(8, "ConnectToRoomServer gave " + std::to_string(inRoom));
    const long connection = room.connectionOf(kUserId);
    if (connection < 0)
        return fail(8, "not on the room server");
    const auto roomConnection = static_cast<std::size_t>(connection);

    if (unload) {
        g_holdAtBoundary = true;
        analyzer.holdInit(2);
    } else {
        analyzer.holdInit(0);
        analyzer.rate("10.0.0.1", 60);
        analyzer.rate("10.0.0.2", 20);
        analyzer.rate("10.0.0.3", 35);
    }
    // The game gives up its wait for the game server at once.
    g_cancelWaits = true;
    const int32_t started = exported<decltype(&StartGameServer)>(client, "StartGameServer")(1);
    if (started != -51)
        return fail(9, "StartGameServer gave " + std::to_string(started));
    if (!room.wire().waitForMessages(roomConnection, kSendGameServersList, 1, kBound))
        return fail(10, "no request for the host list");
    if (!room.wire().sendRaw(roomConnection, peers::lobby::gameServersList({"10.0.0.1", "10.0.0.2", "10.0.0.3"})))
        return fail(10, "the host list did not go");

    if (!unload) {
        if (!room.wire().waitForMessages(roomConnection, kStartGameServer, 1, kBound))
            return fail(11, "no START_GAME_SERVER");
        if (startedOn(room.wire(), roomConnection) != "10.0.0.2")
            return fail(12, "the game server was asked for on " + startedOn(room.wire(), roomConnection));
        char calls[512];
        analyzer.calls(calls, sizeof calls);
        std::string expected;
        for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
            expected += std::string(expected.empty() ? "" : ",") + "Init,ProtocolInit,Latency " + host +
                        ",ProtocolClose,Close";
        if (calls != expected)
            return fail(13, std::string("the analyzer was called as ") + calls);
    } else {
        // The delivery thread at the boundary between the first host and the second.
        if (!testsupport::eventually([&] { return g_loaderAtBoundary.raised() || analyzer.held() == 1; }, kBound))
            return fail(14, "the first host's measurement did not end");
    }

    // The room server's log-off arrives while the unload holds the loader: what was held
    // goes on from there.
    std::thread logOffSeen;
    if (unload)
        logOffSeen = std::thread([&] {
            if (room.wire().waitForMessages(roomConnection, kLogOff, 1, kBound))
                g_unloadBegun.raise();
            analyzer.release();
        });
    const auto before = std::chrono::steady_clock::now();
    const int closed = dlclose(client);
    const auto took = std::chrono::steady_clock::now() - before;
    if (logOffSeen.joinable())
        logOffSeen.join();
    if (closed != 0)
        return fail(15, dlerror());
    if (took > kUnloadBound)
        return fail(16, "the unload took " +
                            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
                            " ms");
    if (unload && !g_unloadBegun.raised())
        return fail(17, "the room server was not logged off");
    if (bindertest::isMapped(VRXCLINT_LIBRARY_PATH) || bindertest::isMapped(VRXDLL_LIBRARY_PATH))
        return fail(18, "a library stayed mapped");
    // A server logging off is asked for nothing.
    if (unload && room.wire().countOf(roomConnection, kStartGameServer) != 0)
        return fail(19, "a game server was asked for while the room server was logged off");
    // The process runs on: the servers wind down and the program ends by itself.
    lobby.stop();
    return 0;
}

}  // namespace

// Every unload of a library in this process passes here first. The analyzer unloaded by
// another thread than this program's own is the system library's delivery thread between
// two hosts: held there until the lobby client's unload holds the loader.
extern "C" int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    if (g_holdAtBoundary.load() && handle == g_analyzer.load() && std::this_thread::get_id() != g_mainThread) {
        g_loaderAtBoundary.raise();
        g_unloadBegun.wait();
    }
    return real(handle);
}

int main(int argc, char** argv)
{
    g_mainThread = std::this_thread::get_id();
    if (argc < 2 || (std::strcmp(argv[1], "choose") != 0 && std::strcmp(argv[1], "unload") != 0))
        return fail(2, "usage: vrxdll_host_choice_probe choose|unload");
    // The libraries' logs and the registry store are in the working folder that the
    // binder's test support made for this program.
    const int failed = run(std::strcmp(argv[1], "unload") == 0);
    if (failed) {
        // What is still loaded runs no unload work on the way out; the working folder goes.
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        if (const char* store = std::getenv("PLATFORM_REGISTRY"))
            fs::remove_all(fs::path(store).parent_path(), error);
        std::fflush(nullptr);
        std::_Exit(failed);
    }
    return 0;
}
