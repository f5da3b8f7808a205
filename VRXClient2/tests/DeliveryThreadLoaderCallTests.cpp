// No loader call on the system library's delivery thread. That thread runs the libraries'
// callbacks under the system library's locks, and a library's unload holds the loader's
// lock while its detach waits for those locks: a load, an unload or a look-up there could
// stall the detach, and then run on in a library unmapped under it.
//
// The program defines the loader's entry points itself (LoaderCallInterposer) and records
// every call with the thread it came from; the delivery thread is the one thread named
// "MessageDelivery" once the system library has started. It loads the lobby client library
// as a game does, which binds the real system library, and plays the room server on
// loopback with its own bytes:
//  - a room game's launch: StartGameServer(1) answered with SERVER_INFO, then the room
//    server's START_GAME, on which the room callback launches the game;
//  - a game-server host choice: StartGameServer(1) answered with a list of three game
//    hosts, which the system library measures with the analyzer stand-in (its UDP echoes
//    answer at once) before it asks for the game server on one of them.
// Each is its own CTest test (--gtest_filter), a process of its own.
#include <dlfcn.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/BinderTestSupport.h"
#include "LoaderCallInterposer.h"
#include "RaceServerSetup.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXClient2/include/VRXClint.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/peers/sockets/RoomPeer.h"
#include "tests/support/Eventually.h"

namespace {

namespace fs = std::filesystem;
namespace wire = peers::wire;
using namespace std::chrono_literals;
using testsupport::eventually;

constexpr char kDeliveryThread[] = "MessageDelivery";
constexpr auto kBound = 20s;
constexpr char kAnalyzerKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz";
constexpr uint32_t kAnn = 11;
const std::vector<std::string> kGameHosts = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};

pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::string threadName()
{
    char name[16] = {};
    if (::prctl(PR_GET_NAME, name) != 0)
        return "(unknown)";
    return name;
}

// The threads of this process that bear the name. A thread starts with the name of the
// thread that made it, so the name alone does not tell the delivery thread from the
// threads it starts.
std::vector<pid_t> threadsNamed(const std::string& name)
{
    std::vector<pid_t> threads;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        if (std::getline(comm, text) && text == name)
            threads.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    return threads;
}

std::string objectOf(const void* address)
{
    const fs::path path = platform::modulePathOf(address);
    return path.empty() ? "(no object)" : path.string();
}

std::string handleName(const void* handle)
{
    if (handle == RTLD_DEFAULT)
        return "RTLD_DEFAULT";
    if (handle == RTLD_NEXT)
        return "RTLD_NEXT";
    link_map* map = nullptr;
    std::ostringstream text;
    text << "handle " << handle;
    if (::dlinfo(const_cast<void*>(handle), RTLD_DI_LINKMAP, &map) == 0 && map)
        text << " (" << (map->l_name && *map->l_name ? map->l_name : "the program") << ")";
    return text.str();
}

std::string quoted(const void* text)
{
    return text ? "\"" + std::string(static_cast<const char*>(text)) + "\"" : "null";
}

// One call of a loader entry point, as the hook saw it.
struct LoaderCall {
    LoaderEntry entry;
    pid_t threadId;      // the calling thread
    std::string thread;  // its name
    std::string caller;  // the object the call returns to
    std::string file;    // dlopen, dlmopen: the name asked for
    std::string target;  // what the call is about, for the reader

    std::string describe() const
    {
        return std::string(LoaderEntryName(entry)) + "(" + target + ") from " + caller + " on the thread " +
               std::to_string(threadId) + " \"" + thread + "\"";
    }
};

class LoaderCalls {
public:
    static LoaderCalls& instance()
    {
        static LoaderCalls calls;
        return calls;
    }
    std::vector<LoaderCall> all() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    // Runs on the calling thread before the call goes on. A look-up made here (the caller's
    // object) calls no entry point of the loader's that the hook hears of.
    static void record(LoaderEntry entry, const void* returnAddress, const void* first, const void* second,
                       const void*)
    {
        static thread_local bool recording = false;
        if (recording)
            return;
        recording = true;
        try {
            LoaderCall call{entry, threadId(), threadName(), objectOf(returnAddress), {}, {}};
            switch (entry) {
            case LOADER_DLOPEN:
                call.file = first ? static_cast<const char*>(first) : "";
                call.target = quoted(first);
                break;
            case LOADER_DLMOPEN:
                call.file = second ? static_cast<const char*>(second) : "";
                call.target = quoted(second);
                break;
            case LOADER_DLCLOSE:
                call.target = handleName(first);
                break;
            case LOADER_DLSYM:
                call.target = handleName(first) + ", " + quoted(second);
                break;
            case LOADER_DLADDR:
            case LOADER_DLADDR1: {
                std::ostringstream text;
                text << first << " in " << objectOf(first);
                call.target = text.str();
                break;
            }
            default:
                break;
            }
            std::lock_guard guard(instance().m_lock);
            instance().m_calls.push_back(std::move(call));
        } catch (...) {
            // An allocation that failed loses this record; the call itself goes on.
        }
        recording = false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<LoaderCall> m_calls;  // guarded by m_lock
};

bool sameFile(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && bindertest::canonicalOf(a) == bindertest::canonicalOf(b);
}

// The lobby client's exports, looked up in the loaded library.
struct LobbyClient {
    decltype(&ExitCommunicate) exitCommunicate = nullptr;
    decltype(&RegisterChatCallbacks) registerChatCallbacks = nullptr;
    decltype(&RegisterListCallbacks) registerListCallbacks = nullptr;
    decltype(&RegisterStatusCallbacks) registerStatusCallbacks = nullptr;
    decltype(&ConnectToLobbyServer) connectToLobbyServer = nullptr;
    decltype(&ConnectToRoomServer) connectToRoomServer = nullptr;
    decltype(&ChangeToCreatedRoom) changeToCreatedRoom = nullptr;
    decltype(&RoomReadyPlayer) roomReadyPlayer = nullptr;
    decltype(&StartGameServer) startGameServer = nullptr;

    bool bind(void* library)
    {
        const auto find = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        return find(exitCommunicate, "ExitCommunicate") && find(registerChatCallbacks, "RegisterChatCallbacks") &&
               find(registerListCallbacks, "RegisterListCallbacks") &&
               find(registerStatusCallbacks, "RegisterStatusCallbacks") &&
               find(connectToLobbyServer, "ConnectToLobbyServer") && find(connectToRoomServer, "ConnectToRoomServer") &&
               find(changeToCreatedRoom, "ChangeToCreatedRoom") && find(roomReadyPlayer, "RoomReadyPlayer") &&
               find(startGameServer, "StartGameServer");
    }
};

// What the library told the game through status slot 2, and on which thread.
struct GameState {
    uint32_t userId;
    int32_t running;
    pid_t threadId;
};

class GameSide {
public:
    static void gameRunning(void* context, uint32_t userId, int32_t running)
    {
        auto* self = static_cast<GameSide*>(context);
        std::lock_guard guard(self->m_lock);
        self->m_told.push_back({userId, running, threadId()});
    }
    std::vector<GameState> told() const
    {
        std::lock_guard guard(m_lock);
        return m_told;
    }

private:
    mutable std::mutex m_lock;
    std::vector<GameState> m_told;  // guarded by m_lock
};

// How the room server answers SEND_GAME_SERVERS_LIST.
struct Scenario {
    const char* name;
    bool hostList;  // a GAME_SERVERS_LIST of three hosts; else SERVER_INFO at once
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class DeliveryThreadLoaderCalls : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override
    {
        auto& registry = platform::Registry::instance();
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "VRXDLL", VRXDLL_LIBRARY_PATH));
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "LoginClient", VRXLOGIN_LIBRARY_PATH));
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "AnalyzeAPI", ANALYZEAPI_LIBRARY_PATH));

        // The room server's UDP echoes on 127.0.0.1 to 127.0.0.3 answer the analyzer's probes.
        ASSERT_TRUE(clinttest::startLobbyWithRaceServer(m_lobby));
        ASSERT_TRUE(room().wire().startUdp(3));
        ASSERT_TRUE(registry.setDword(kAnalyzerKey, "ProbePort", room().wire().udpPort()));
        m_gameFolder = m_work.path() / "Apexline";
        ASSERT_TRUE(clinttest::installFakeGame(m_gameFolder));

        m_threads = testsupport::threadCount();
        SetLoaderCallHook(&LoaderCalls::record);
        // As a game loads it; its start binds the system library.
        m_library = dlopen(VRXCLINT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        ASSERT_TRUE(m_client.bind(m_library));
        // The system library's delivery thread, the one so named while no thread it made
        // can bear its name yet.
        std::vector<pid_t> delivery;
        ASSERT_TRUE(eventually([&] { return (delivery = threadsNamed(kDeliveryThread)).size() == 1; }))
            << delivery.size() << " threads named " << kDeliveryThread;
        m_deliveryThread = delivery.front();
        // The game registers its blocks before it connects; only status slot 2 is looked at.
        m_client.registerChatCallbacks(nullptr, nullptr, nullptr);
        m_client.registerListCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_client.registerStatusCallbacks(nullptr, nullptr, &GameSide::gameRunning, nullptr, nullptr, nullptr, nullptr,
                                         &m_game);
    }
    void TearDown() override
    {
        if (HasFailure()) {
            for (const char* log : {"VRXClient_Log.txt", "VRXDLL_Log.txt"}) {
                std::ifstream file(log);
                std::stringstream text;
                text << file.rdbuf();
                std::fprintf(stderr, "%s:\n%s\n", log, text.str().c_str());
            }
        }
        if (m_library) {
            m_client.exitCommunicate();
            // Nothing of the libraries runs on at the process's end.
            EXPECT_TRUE(eventually([&] { return testsupport::threadCount() <= m_threads; }));
        }
        m_lobby.stop();
    }

    peers::RoomPeer& room() { return m_lobby.room(); }
    uint32_t commIdOf(const std::string& name)
    {
        for (const peers::RoomPeer::Room& listed : room().rooms())
            if (listed.name == name)
                return listed.commId;
        return 0;
    }
    std::vector<LoaderCall> callsFrom(const std::string& object) const
    {
        std::vector<LoaderCall> calls = LoaderCalls::instance().all();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [&](const LoaderCall& call) { return !sameFile(call.caller, object); }),
                    calls.end());
        return calls;
    }
    bool loaded(const std::string& caller, const std::string& file) const
    {
        for (const LoaderCall& call : callsFrom(caller))
            if (call.entry == LOADER_DLOPEN && sameFile(call.file, file))
                return true;
        return false;
    }

    bindertest::TempFolder m_work;
    fs::path m_gameFolder;
    peers::LobbyPeer m_lobby;
    std::size_t m_threads = 0;
    void* m_library = nullptr;
    pid_t m_deliveryThread = 0;
    LobbyClient m_client;
    GameSide m_game;
};

TEST_P(DeliveryThreadLoaderCalls, NoLoaderCallOnTheDeliveryThread)
{
    // ann, alone in the room "Race 1" she created, is ready: enough for a game server.
    room().setPlayersNeeded(1);
    ASSERT_EQ(m_client.connectToLobbyServer("ann", kAnn, "127.0.0.1", m_lobby.port(), nullptr, 0), 0);
    ASSERT_EQ(m_client.connectToRoomServer("AX Race Server", ""), 0);
    RoomDescription race{};
    std::strcpy(race.roomName, "Race 1");
    ASSERT_EQ(m_client.changeToCreatedRoom(&race), 0);
    ASSERT_EQ(m_client.roomReadyPlayer(1), 0);
    const long ann = room().connectionOf(kAnn);
    ASSERT_GE(ann, 0);
    const auto connection = static_cast<std::size_t>(ann);
    const uint32_t raceComm = commIdOf("Race 1");
    ASSERT_NE(raceComm, 0u);

    // The game's call waits for SERVER_INFO while this thread plays the room server.
    room().script(0x309, peers::RoomPeer::Play::Silent);
    auto started = std::async(std::launch::async, [this] { return m_client.startGameServer(1); });
    ASSERT_TRUE(room().wire().waitForMessages(connection, 0x309, 1, kBound));
    if (GetParam().hostList) {
        ASSERT_TRUE(room().wire().sendRaw(connection, peers::lobby::gameServersList(kGameHosts)));
        // START_GAME_SERVER on the room's channel, for one of the hosts; the room server
        // answers it with SERVER_INFO.
        ASSERT_TRUE(room().wire().waitForMessages(connection, 0x10A, 1, kBound)) << "no game server asked for";
        for (const auto& message : room().wire().received(connection)) {
            if (message.opcode != 0x10A)
                continue;
            const peers::lobby::GameServerAsked asked = peers::lobby::readGameServerAsked(message.body);
            EXPECT_EQ(asked.commId, raceComm);
            EXPECT_TRUE(asked.ok);
            EXPECT_NE(std::find(kGameHosts.begin(), kGameHosts.end(), asked.host), kGameHosts.end()) << asked.host;
        }
    } else {
        ASSERT_TRUE(room().wire().sendRaw(
            connection, wire::message(0x20D, wire::serverInfoRecord("Game Server", 1, "127.0.0.1", 7000))));
    }
    ASSERT_EQ(started.wait_for(kBound), std::future_status::ready);
    ASSERT_EQ(started.get(), 0);

    // The room server's START_GAME launched the game on the delivery thread, which told the
    // game "starting"; the game's end was told too.
    ASSERT_TRUE(eventually([&] { return m_game.told().size() >= 2; }));
    const std::vector<GameState> told = m_game.told();
    EXPECT_EQ(told[0].userId, kAnn);
    EXPECT_EQ(told[0].running, 1);
    EXPECT_EQ(told[0].threadId, m_deliveryThread) << "the launch ran on another thread";
    EXPECT_EQ(told[1].running, 0);
    EXPECT_TRUE(fs::exists(m_gameFolder / "launched.txt")) << "the game did not run";

    // The calls are seen: the game's load of the lobby client, the lobby client's of the
    // system library and, for a host choice, the system library's of the analyzer.
    EXPECT_TRUE(loaded(platform::modulePathOf(reinterpret_cast<const void*>(&threadName)).string(),
                       VRXCLINT_LIBRARY_PATH));
    EXPECT_TRUE(loaded(VRXCLINT_LIBRARY_PATH, VRXDLL_LIBRARY_PATH));
    if (GetParam().hostList) {
        EXPECT_TRUE(loaded(VRXDLL_LIBRARY_PATH, ANALYZEAPI_LIBRARY_PATH));
    }

    std::string onDelivery;
    for (const LoaderCall& call : LoaderCalls::instance().all())
        if (call.threadId == m_deliveryThread)
            onDelivery += "\n  " + call.describe();
    EXPECT_TRUE(onDelivery.empty()) << "loader calls on the system library's delivery thread:" << onDelivery;
}

INSTANTIATE_TEST_SUITE_P(, DeliveryThreadLoaderCalls,
                         ::testing::Values(Scenario{"RoomGameLaunch", false}, Scenario{"GameServerHostChoice", true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
