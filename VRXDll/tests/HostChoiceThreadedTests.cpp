// The game-server host choice end to end: a lobby server sends its list of hosts, the
// library measures each through the connection analyzer against the server's UDP echoes
// on 127.0.0.1 to 127.0.0.3 and asks for the game server on the fastest.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

using namespace std::chrono_literals;
using peers::LobbyPeer;
using peers::UdpEchoPeer;
namespace wire = peers::wire;

namespace {

constexpr auto kBound = 20s;
constexpr char kAnalyzerKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz";

// The command events the game would see.
struct Commands {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, std::string>> events;

    static void Callback(uint32_t, uint32_t opcode, void* record, uint32_t length, void* context)
    {
        auto* self = static_cast<Commands*>(context);
        {
            std::lock_guard guard(self->lock);
            self->events.emplace_back(opcode & 0xFFFF, std::string(static_cast<const char*>(record), length));
        }
        self->changed.notify_all();
    }
    bool waitFor(uint32_t opcode)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, [&] {
            for (const auto& e : events)
                if (e.first == opcode)
                    return true;
            return false;
        });
    }
};

// A GAME_SERVERS_LIST as the server sends it: entry size, count, then each host's name,
// group and address.
std::string gameServers(const std::vector<std::string>& addresses)
{
    wire::Writer body;
    body.u32(195).u32(static_cast<uint32_t>(addresses.size()));
    for (size_t i = 0; i < addresses.size(); ++i)
        body.text("pit " + std::to_string(i)).text("east").text(addresses[i]);
    return wire::message(0x402, body.body());
}

class ThreadedHostChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& registry = platform::Registry::instance();
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "AnalyzeAPI", ANALYZEAPI_LIBRARY_PATH));
        ASSERT_TRUE(m_peer.startUdp(3));
        ASSERT_TRUE(registry.setDword(kAnalyzerKey, "ProbePort", m_peer.udpPort()));

        ResetTiming();
        Timing().threadStop = 5000;
        VRXDllProcessAttach();
        ASSERT_TRUE(m_peer.start());
        ConnectBlock block{};
        std::strcpy(block.userName, "racer");
        block.userId = 77;
        ServerDataBlock callbacks{};
        callbacks.commandCallback = &Commands::Callback;
        callbacks.commandContext = &m_commands;
        m_id = VRXConnectToServer("127.0.0.1", m_peer.port(), &block, &callbacks, 10);
        ASSERT_GE(m_id, 0);
        auto server = Runtime::Current()->Registry().FindServer(m_id);
        auto room = cCommChannel::MakeControl(server->port, server->controlSocket, server->ownUser.userId);
        room->record.commId = 4;
        server->AddChannel(room);
    }
    void TearDown() override
    {
        VRXDllProcessDetach();
        m_peer.stop();
        ResetTiming();
    }

    // The host text of the START_GAME_SERVER the server reads (comm id 4).
    std::string startedOn()
    {
        EXPECT_TRUE(m_peer.waitForMessages(0, 0x10A, 1, kBound));
        for (const auto& m : m_peer.received(0)) {
            if (m.opcode != 0x10A)
                continue;
            wire::Reader reader(m.body);
            EXPECT_EQ(reader.u32(), 4u);
            const std::string host = reader.text();
            EXPECT_FALSE(reader.failed());
            return host;
        }
        return "(none)";
    }

    LobbyPeer m_peer;
    Commands m_commands;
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
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({"pit.example", "127.0.0.1", "127.0.0.2", "127.0.0.3"})));
    EXPECT_EQ(startedOn(), "127.0.0.2");
    // A probe that waited past its time leaves its datagram for the endpoint to read later.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_peer.udp(i).waitForDatagrams(10, kBound));
        EXPECT_EQ(m_peer.udp(i).datagrams().size(), 10u);
    }
    // The library answered the list itself; the game never saw it.
    std::lock_guard guard(m_commands.lock);
    EXPECT_TRUE(m_commands.events.empty());
}

TEST_F(ThreadedHostChoice, AListNobodyAwaitsReachesTheCallbackUnchanged)
{
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({"127.0.0.2"})));
    ASSERT_TRUE(m_commands.waitFor(0x402));
    {
        std::lock_guard guard(m_commands.lock);
        const std::string& record = m_commands.events[0].second;
        ASSERT_EQ(record.size(), 8u + 195u);
        EXPECT_STREQ(record.c_str() + 8 + 130, "127.0.0.2");
    }
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(m_peer.udp(i).datagrams().empty());
}

TEST_F(ThreadedHostChoice, AnEmptyListStartsOnAnEmptyHost)
{
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({})));
    EXPECT_EQ(startedOn(), "");
    // The pair was used up: the next list goes to the game.
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({"127.0.0.3"})));
    EXPECT_TRUE(m_commands.waitFor(0x402));
}

TEST_F(ThreadedHostChoice, WithoutAnAnalyzerTheFirstHostIsChosen)
{
    ASSERT_TRUE(platform::Registry::instance().setString(kDLLRegistryKey, "AnalyzeAPI", "/nonexistent/AnalyzeAPI.so"));
    ASSERT_EQ(VRXStartGameServer(m_id, 4), 0);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({"127.0.0.3", "127.0.0.2"})));
    EXPECT_EQ(startedOn(), "127.0.0.3");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(m_peer.udp(i).datagrams().empty());
}

// The awaited pair belongs to the last request; a request that never went out awaits
// nothing.
TEST_F(ThreadedHostChoice, OnlyTheLastRequestIsAwaited)
{
    EXPECT_EQ(VRXStartGameServer(m_id + 5, 4), VRX_NOT_CONNECTED);
    ASSERT_TRUE(m_peer.sendRaw(0, gameServers({})));
    ASSERT_TRUE(m_commands.waitFor(0x402));
    EXPECT_EQ(m_peer.countOf(0, 0x10A), 0u);
}

}  // namespace
