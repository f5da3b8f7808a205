// The game-server host choice end to end: a lobby server sends its list of hosts, the
// library measures each through the connection analyzer against the server's UDP echoes
// on 127.0.0.1 to 127.0.0.3 and asks for the game server on the fastest. Where the test
// must act while hosts are being measured, a measurement of its own stands in for the
// analyzer and is held until the test lets it go.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXDll/LockOrder.h"
#include "VRXDll/tests/LibraryFixture.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

using namespace std::chrono_literals;
using peers::UdpEchoPeer;
using peers::lobby::gameServersList;

namespace {

constexpr auto kBound = 20s;
// The longest a call of the game may take while hosts are being measured.
constexpr auto kCallBound = 1s;
constexpr char kAnalyzerKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz";

// A measurement that the test holds in progress: each host is told as it is asked for,
// with the highest rank of the library's locks that the measuring thread holds, and
// answered with its latency (unknown when not listed) once the test lets go.
struct HeldMeasurement {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, uint16_t> latencies;
    std::vector<std::string> asked;  // guarded by lock
    std::vector<int> lockRanks;      // guarded by lock
    bool released = false;           // guarded by lock

    static uint16_t Measure(const char* address, void* context)
    {
        auto* self = static_cast<HeldMeasurement*>(context);
        std::unique_lock guard(self->lock);
        self->asked.emplace_back(address);
        self->lockRanks.push_back(HighestHeldLockRank());
        self->changed.notify_all();
        self->changed.wait_for(guard, kBound, [self] { return self->released; });
        const auto found = self->latencies.find(address);
        return found == self->latencies.end() ? 0xFFFF : found->second;
    }
    bool waitForAsked(size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, [&] { return asked.size() >= count; });
    }
    void release()
    {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        changed.notify_all();
    }
};

class ThreadedHostChoice : public librarytest::Library {
protected:
    void SetUp() override
    {
        auto& registry = platform::Registry::instance();
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "AnalyzeAPI", ANALYZEAPI_LIBRARY_PATH));
        ASSERT_TRUE(m_peer.startUdp(3));
        ASSERT_TRUE(registry.setDword(kAnalyzerKey, "ProbePort", m_peer.udpPort()));
        Library::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_id = connectWithRoom();
        ASSERT_GE(m_id, 0);
    }
    void TearDown() override
    {
        // A measurement still held lets the library stop.
        m_held.release();
        Library::TearDown();
    }

    // Connects and opens the room channel (comm id 4) on the server's side of the library.
    int32_t connectWithRoom()
    {
        const int32_t id = connect();
        if (id < 0)
            return id;
        auto server = Runtime::Current()->Registry().FindServer(id);
        auto room = cCommChannel::MakeControl(server->port, server->controlSocket, server->ownUser.userId);
        room->record.commId = 4;
        server->AddChannel(room);
        return id;
    }
    void holdMeasurements() { Runtime::Current()->MeasureHostsWith(&HeldMeasurement::Measure, &m_held); }

    // The host text of the START_GAME_SERVER the server reads (comm id 4).
    std::string startedOn()
    {
        EXPECT_TRUE(m_peer.waitForMessages(0, 0x10A, 1, kBound));
        for (const auto& m : m_peer.received(0)) {
            if (m.opcode != 0x10A)
                continue;
            const peers::lobby::GameServerAsked asked = peers::lobby::readGameServerAsked(m.body);
            EXPECT_EQ(asked.commId, 4u);
            EXPECT_TRUE(asked.ok);
            return asked.host;
        }
        return "(none)";
    }

    HeldMeasurement m_held;
    int32_t m_id = -1;
};

TEST_F(ThreadedHostChoice, TheGameServerStartsOnTheFastestHost)
{
    m_peer.udp(0).setMode(UdpEchoPeer::Mode::EchoAfterDelay, 60ms);
    m_peer.udp(1).setMode(UdpEchoPeer::Mode::EchoAfterDelay, 20ms);
    m_peer.udp(2).setMode(UdpEchoPeer::Mode::EchoAfterDelay, 35ms);
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x309, 1, kBound));
    // A name is never looked up nor probed.
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"pit.example", "127.0.0.1", "127.0.0.2", "127.0.0.3"})));
    EXPECT_EQ(startedOn(), "127.0.0.2");
    // A probe that waited past its time leaves its datagram for the endpoint to read later.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_peer.udp(i).waitForDatagrams(10, kBound));
        EXPECT_EQ(m_peer.udp(i).datagrams().size(), 10u);
    }
    // The library answered the list itself; the game never saw it.
    std::lock_guard guard(m_events.lock);
    EXPECT_TRUE(m_events.events.empty());
}

TEST_F(ThreadedHostChoice, AListNobodyAwaitsReachesTheCallbackUnchanged)
{
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.2"})));
    ASSERT_TRUE(m_events.waitFor(0x402, 1));
    const std::string record = m_events.of(0x402)[0].record;
    ASSERT_EQ(record.size(), 8u + 195u);
    EXPECT_STREQ(record.c_str() + 8 + 130, "127.0.0.2");
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(m_peer.udp(i).datagrams().empty());
}

TEST_F(ThreadedHostChoice, AnEmptyListStartsOnAnEmptyHost)
{
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({})));
    EXPECT_EQ(startedOn(), "");
    // The pair was used up: the next list goes to the game.
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.3"})));
    EXPECT_TRUE(m_events.waitFor(0x402, 1));
}

TEST_F(ThreadedHostChoice, WithoutAnAnalyzerTheFirstHostIsChosen)
{
    ASSERT_TRUE(platform::Registry::instance().setString(kDLLRegistryKey, "AnalyzeAPI", "/nonexistent/AnalyzeAPI.so"));
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.3", "127.0.0.2"})));
    EXPECT_EQ(startedOn(), "127.0.0.3");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(m_peer.udp(i).datagrams().empty());
}

// The awaited pair belongs to the last request; a request that never went out awaits
// nothing.
TEST_F(ThreadedHostChoice, OnlyTheLastRequestIsAwaited)
{
    EXPECT_EQ(VRXStartGameServer(m_id + 5, 4), VRX_NOT_CONNECTED);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({})));
    ASSERT_TRUE(m_events.waitFor(0x402, 1));
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
}

// While the hosts are measured, the game's calls return: the measurement holds none of
// the library's locks. Then the game server is asked for on the fastest host.
TEST_F(ThreadedHostChoice, TheGamesCallsReturnWhileTheHostsAreMeasured)
{
    m_held.latencies = {{"127.0.0.1", 60}, {"127.0.0.2", 20}, {"127.0.0.3", 35}};
    holdMeasurements();
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.1", "127.0.0.2", "127.0.0.3"})));
    ASSERT_TRUE(m_held.waitForAsked(1));

    const uint32_t users[1] = {77};
    UserRecord user{};
    uint32_t flags = 0;
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"VRXSendMessage", [&] { return VRXSendMessage(m_id, 4, 0x83, users, 1, "go", 2); }},
        {"VRXGetMyUserData", [&] { return VRXGetMyUserData(m_id, &user); }},
        {"VRXGetUserCount", [&] { return VRXGetUserCount(m_id); }},
        {"VRXGetCommChannelFlags", [&] { return VRXGetCommChannelFlags(m_id, 4, &flags); }},
        {"VRXGetUserList", [&] { return VRXGetUserList(m_id, 4); }},
    };
    for (const auto& [name, call] : calls) {
        auto returned = std::async(std::launch::async, call);
        const bool inTime = returned.wait_for(kCallBound) == std::future_status::ready;
        EXPECT_TRUE(inTime) << name << " waited for the measurement";
        if (!inTime)
            m_held.release();
        EXPECT_GE(returned.get(), 0) << name;
    }
    EXPECT_TRUE(m_peer.waitForMessages(0, 0x101, 1, kBound));
    m_held.release();

    ASSERT_TRUE(m_peer.waitForMessages(0, 0x10A, 1, kBound));
    std::string started;
    for (const auto& m : m_peer.received(0))
        if (m.opcode == 0x10A)
            started = m.body;
    // Comm id 4, then the host as a text of 10 bytes with its zero.
    EXPECT_EQ(started, std::string("\0\0\0\x04\0\0\0\x0a"
                                   "127.0.0.2\0",
                                   18));
    std::lock_guard guard(m_held.lock);
    EXPECT_EQ(m_held.asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(m_held.lockRanks, (std::vector<int>{0, 0, 0}));
}

// A server that is logged off while its hosts are measured gets nothing, nor does the new
// server that got its id (with a room channel of the same comm id).
TEST_F(ThreadedHostChoice, AServerGoneWhileItsHostsAreMeasuredGetsNothing)
{
    holdMeasurements();
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.1"})));
    ASSERT_TRUE(m_held.waitForAsked(1));

    auto loggedOff = std::async(std::launch::async, [this] { return VRXLogOffServer(m_id); });
    const bool inTime = loggedOff.wait_for(kBound) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "the log-off waited for the measurement";
    if (!inTime)
        m_held.release();
    ASSERT_EQ(loggedOff.get(), 0);
    ASSERT_TRUE(waitForRegistryCount(0));
    const int32_t again = connectWithRoom();
    ASSERT_EQ(again, m_id);
    m_held.release();

    // The list is done with once the next event is delivered; a request queued after
    // that reaches the server after anything the choice could have queued.
    ASSERT_TRUE(m_peer.sendRaw(1, gameServersList({"127.0.0.3"})));
    ASSERT_TRUE(m_events.waitFor(0x402, 1));
    ASSERT_EQ(VRXGetUserList(again, 4), 0);
    ASSERT_TRUE(m_peer.waitForMessages(1, 0x101, 1, kBound));
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
    EXPECT_EQ(m_peer.countOf(1, 0x10A), 0u);
}

// The analyzer is loaded by the game's request, on the game's thread, and kept while a
// choice is awaited or under way: further requests take no further reference, and one
// that could not go leaves it to the choice under way. Once nothing needs it, it is
// unloaded by the next request that finds it unused, or by the detach.
TEST_F(ThreadedHostChoice, TheAnalyzerIsLoadedOnceAndKeptWhileAChoiceNeedsIt)
{
    const auto references = [] { return DLLTypeRefCount[DLLTYPE_ANALYZEAPI]; };
    holdMeasurements();
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    EXPECT_EQ(references(), 1);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.1", "127.0.0.2"})));
    ASSERT_TRUE(m_held.waitForAsked(1));
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    EXPECT_EQ(VRXStartGameServer(m_id + 5, 4), VRX_NOT_CONNECTED);
    EXPECT_EQ(references(), 1);
    m_held.release();
    EXPECT_EQ(startedOn(), "127.0.0.1");

    // The choice is over once the next event is delivered.
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.3"})));
    ASSERT_TRUE(m_events.waitFor(0x402, 1));
    EXPECT_EQ(references(), 1);
    EXPECT_EQ(VRXStartGameServer(m_id + 5, 4), VRX_NOT_CONNECTED);
    EXPECT_EQ(references(), 0);

    // A list that never comes.
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    EXPECT_EQ(references(), 1);
    VRXDllProcessDetach();
    EXPECT_EQ(references(), 0);
}

// A detach while a host is measured waits for that host only: no further host is measured,
// nothing is started, every thread stops, and the analyzer is unloaded.
TEST_F(ThreadedHostChoice, ADetachMeasuresNoFurtherHost)
{
    holdMeasurements();
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServersList({"127.0.0.1", "127.0.0.2", "127.0.0.3"})));
    ASSERT_TRUE(m_held.waitForAsked(1));

    const auto runtime = Runtime::Current();
    auto detached = std::async(std::launch::async, [] { VRXDllProcessDetach(); });
    EXPECT_TRUE(librarytest::eventually([&] { return runtime->Stopping(); }));
    m_held.release();
    ASSERT_EQ(detached.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(ThreadListCount(), 0);
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_ANALYZEAPI], 0);
    std::lock_guard guard(m_held.lock);
    EXPECT_EQ(m_held.asked.size(), 1u);
}

}  // namespace
