/*
 * Covers the heartbeat decision and tick spans as pure functions, then cServers: ids and
 * incarnations, finding a connected server by user, host and port, and locking one server. It also
 * covers the user and channel lists of cServerData. The last test captures debug output through a
 * hook to check that locks are taken in rank order: connect, then registry, then server.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VRXDll/Heartbeat.h"
#include "VRXDll/LockOrder.h"
#include "VRXDll/cServers.h"
#include "platform/Debug.h"

namespace {

// One row of the heartbeat table: seconds since a message was received, seconds since a heartbeat
// was sent, the timeout, and the expected action.
struct HeartbeatCase {
    const char* name;
    uint32_t sinceReceived, sinceSent, timeout;
    HeartbeatAction expected;
};

// Timeout 0 turns heartbeats off. Otherwise nothing happens until the quiet time passes half the
// timeout. After that a heartbeat goes out if the last one is more than 10 s old. Past the whole
// timeout the connection closes only if a heartbeat went out recently: 20 s ago closes, 40 s ago
// sends another. With an odd timeout of 7, half is 3, and 3 s of quiet is not past it.
TEST(CheckHeartbeat, Table)
{
    const HeartbeatCase cases[] = {
        {"quiet for less than half the timeout", 29, 100, 60, HeartbeatAction::None},
        {"quiet 31 s, last heartbeat 40 s ago: send", 31, 40, 60, HeartbeatAction::SendHeartbeat},
        {"quiet 61 s, heartbeat 20 s ago: dead", 61, 20, 60, HeartbeatAction::Close},
        {"quiet 61 s but no heartbeat for 40 s: ask first", 61, 40, 60, HeartbeatAction::SendHeartbeat},
        {"exactly the timeout is not past it: ask again", 60, 20, 60, HeartbeatAction::SendHeartbeat},
        {"heartbeat sent 10 s ago: wait", 45, 10, 60, HeartbeatAction::None},
        {"heartbeat sent 11 s ago: send", 45, 11, 60, HeartbeatAction::SendHeartbeat},
        {"heartbeats off never close", 100000, 0, 0, HeartbeatAction::None},
        {"heartbeats off never send", 100000, 100000, 0, HeartbeatAction::None},
        {"odd timeout halves down", 3, 0, 7, HeartbeatAction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckHeartbeat(c.sinceReceived, c.sinceSent, c.timeout), c.expected) << c.name;
}

TEST(CheckHeartbeat, SpansCrossTheTickWrapAndMidnight)
{
    // The tick count wraps every 49.7 days, and nothing happens at midnight: a span is
    // the difference of two ticks.
    EXPECT_EQ(SecondsBetween(0xFFFFF000u, 0x00001000u), 8u);
    // Spans are milliseconds truncated to whole seconds: 61,999 ms gives 61.
    EXPECT_EQ(SecondsBetween(1000, 62'999), 61u);
    // A connection quiet for 61 s across the wrap is dead.
    EXPECT_EQ(CheckHeartbeat(SecondsBetween(0xFFFFF000u, 0xFFFFF000u + 61'000u), 20, 60), HeartbeatAction::Close);
}

ConnectBlock block(const char* name)
{
    ConnectBlock b{};
    // The block is zero-filled and one byte short is copied, so the name always keeps a
    // terminator.
    std::strncpy(b.userName, name, sizeof b.userName - 1);
    b.userId = 7;
    return b;
}

// The fields that matching uses are set before AddServer, so the server is never registered
// without them.
std::shared_ptr<cServerData> addServer(cServers& registry, const char* user, const char* host, uint32_t port)
{
    auto server = registry.NewServer();
    std::strncpy(server->ownUser.userName, user, sizeof server->ownUser.userName - 1);
    std::strncpy(server->host, host, sizeof server->host - 1);
    server->port = port;
    registry.AddServer(server);
    return server;
}

TEST(Registry, IdsFollowTheTailAndRestartWhenEmpty)
{
    cServers registry;
    // With no servers registered, the next id is 0.
    EXPECT_EQ(registry.NextServerId(), 0);
    auto a = addServer(registry, "ann", "10.0.0.1", 7000);
    auto b = addServer(registry, "bob", "10.0.0.1", 7000);
    auto c = addServer(registry, "cy", "10.0.0.2", 7001);
    EXPECT_EQ(a->Id(), 0);
    EXPECT_EQ(b->Id(), 1);
    EXPECT_EQ(c->Id(), 2);
    // The next id is one past the last server's id.
    EXPECT_EQ(registry.NextServerId(), 3);
    // Each server object gets its own incarnation, even among servers registered one after
    // another.
    EXPECT_NE(a->Incarnation(), b->Incarnation());
    EXPECT_TRUE(registry.RemoveServer(a.get()));
    EXPECT_TRUE(registry.RemoveServer(b.get()));
    EXPECT_TRUE(registry.RemoveServer(c.get()));
    // Once all servers are removed, ids start from 0 again.
    EXPECT_EQ(registry.NextServerId(), 0);
}

TEST(Registry, AReusedIdIsANewIncarnation)
{
    cServers registry;
    auto old = addServer(registry, "ann", "h", 1);
    const uint64_t oldIncarnation = old->Incarnation();
    // TakeAll empties the registry and returns the servers it held.
    ASSERT_EQ(registry.TakeAll().size(), 1u);  // unregistered while its threads may still run
    auto fresh = addServer(registry, "ann", "h", 1);
    // Id 0 is given out again, so only the incarnation tells the two servers apart.
    EXPECT_EQ(fresh->Id(), old->Id());
    // A lookup must match both id and incarnation, so the old pair finds nothing.
    EXPECT_EQ(registry.FindIncarnation(old->Id(), oldIncarnation), nullptr);
    EXPECT_EQ(registry.FindIncarnation(fresh->Id(), fresh->Incarnation()), fresh);
    // Removing the old object leaves the new one with the same id registered.
    EXPECT_FALSE(registry.RemoveServer(old.get()));
    EXPECT_EQ(registry.FindServer(fresh->Id()), fresh);
}

TEST(Registry, ConnectedServerMatchesUserHostAndPortUnlessLoggingOff)
{
    cServers registry;
    auto ann = addServer(registry, "ann", "lobby.example", 7000);
    addServer(registry, "bob", "lobby.example", 7000);
    const ConnectBlock annBlock = block("ann");
    // A match needs the same user name, host and port, and returns the server's id; any difference
    // gives -1.
    EXPECT_EQ(registry.FindConnectedServer(&annBlock, "lobby.example", 7000), ann->Id());
    EXPECT_EQ(registry.FindConnectedServer(&annBlock, "lobby.example", 7001), -1);
    EXPECT_EQ(registry.FindConnectedServer(&annBlock, "room.example", 7000), -1);
    const ConnectBlock cy = block("cy");
    EXPECT_EQ(registry.FindConnectedServer(&cy, "lobby.example", 7000), -1);
    // The first BeginLogOff wins and the second call returns false.
    EXPECT_TRUE(ann->BeginLogOff());
    EXPECT_FALSE(ann->BeginLogOff());  // only once
    // A server that is logging off is not counted as connected.
    EXPECT_EQ(registry.FindConnectedServer(&annBlock, "lobby.example", 7000), -1);
    EXPECT_EQ(registry.FindConnectedServer(nullptr, "lobby.example", 7000), -1);
}

TEST(Registry, LockServerHoldsTheServerNotTheRegistry)
{
    cServers registry;
    auto server = addServer(registry, "ann", "h", 1);
    {
        // The returned holder keeps the server's lock until it leaves this scope.
        auto locked = registry.LockServer(server->Id());
        ASSERT_TRUE(locked);
        EXPECT_TRUE(server->Lock().heldByMe());
        EXPECT_FALSE(registry.RegistryLock().heldByMe());
    }
    EXPECT_FALSE(server->Lock().heldByMe());
    // An unknown id yields an empty holder.
    EXPECT_FALSE(registry.LockServer(42));
}

UserRecord user(uint32_t id, const char* name)
{
    UserRecord u{};
    u.userId = id;
    std::strncpy(u.userName, name, sizeof u.userName - 1);
    return u;
}

TEST(ServerData, UsersAreReplacedAndMovedToTheEnd)
{
    cServerData server(0, 1);
    // a2 has the same id as a, under another name.
    const UserRecord a = user(1, "a"), b = user(2, "b"), a2 = user(1, "a-again");
    EXPECT_TRUE(server.AddUser(&a));
    EXPECT_TRUE(server.AddUser(&b));
    // Adding a known id replaces that user and moves it to the end, so the order becomes b, then
    // a-again.
    EXPECT_TRUE(server.AddUser(&a2));
    EXPECT_FALSE(server.AddUser(nullptr));
    UserRecord out[4];
    ASSERT_EQ(server.CopyUsers(4, out), 2);
    EXPECT_EQ(out[0].userId, 2u);
    EXPECT_STREQ(out[1].userName, "a-again");
    // CopyUsers copies no more than the count asked for.
    EXPECT_EQ(server.CopyUsers(1, out), 1);
    EXPECT_TRUE(server.RemoveUser(2));
    // The second removal of the same id finds nothing.
    EXPECT_FALSE(server.RemoveUser(2));
    server.RemoveAllUsers();
    EXPECT_EQ(server.UserCount(), 0);
}

TEST(ServerData, ChannelsAreFoundAndTakenByCommId)
{
    cServerData server(0, 1);
    // MakeControl gives the control channel comm id 0 and the fixed settings checked below; the
    // port comes from its first argument.
    server.AddChannel(cCommChannel::MakeControl(7000, nullptr, 9));
    auto five = std::make_shared<cCommChannel>();
    five->record.commId = 5;
    server.AddChannel(five);
    auto control = server.FindChannel(0);
    ASSERT_TRUE(control);
    EXPECT_STREQ(control->record.channelName, "CTRL");
    EXPECT_EQ(control->record.protocol, 33u);
    EXPECT_EQ(control->record.rate, 250u);
    EXPECT_EQ(control->record.channelMode, 2);
    EXPECT_EQ(control->record.channelByte, 1);
    EXPECT_EQ(control->record.port, 7000u);
    // TakeChannel removes the channel and returns it, so the second call returns null.
    EXPECT_EQ(server.TakeChannel(5), five);
    EXPECT_EQ(server.TakeChannel(5), nullptr);
    EXPECT_EQ(server.ChannelCount(), 1);
}

class LockOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Debug output is caught in m_reports instead of going out.
        platform::setDebugOutputHook([this](std::string_view text) { m_reports.emplace_back(text); });
    }
    // The hook is cleared so no later test writes into this fixture's freed vector.
    void TearDown() override { platform::setDebugOutputHook({}); }
    std::vector<std::string> m_reports;
};

TEST_F(LockOrderTest, OutOfOrderTakesAreReportedInDebugBuilds)
{
    cServers registry;
    auto server = addServer(registry, "ann", "h", 1);
    {
        // Locks taken in rising rank (connect, registry, then server) raise no report.
        std::lock_guard connect(registry.ConnectLock());
        std::lock_guard reg(registry.RegistryLock());
        std::lock_guard own(server->Lock());
        std::lock_guard again(registry.RegistryLock());  // re-entry is fine
        // The highest rank held is the server's, so re-entering the registry lock did not lower
        // it.
        EXPECT_EQ(HighestHeldLockRank(), static_cast<int>(LockRank::Server));
    }
    EXPECT_TRUE(m_reports.empty());
    // No rank is held once every guard has been released.
    EXPECT_EQ(HighestHeldLockRank(), 0);
    {
        std::lock_guard reg(registry.RegistryLock());
        // Trying never waits, so it may go against the order.
        ASSERT_TRUE(registry.ConnectLock().tryEnter());
        registry.ConnectLock().leave();
    }
    EXPECT_TRUE(m_reports.empty());
#ifndef NDEBUG
    {
        // Taking the registry after the server goes against the order; only debug builds report
        // it, hence the guard.
        std::lock_guard own(server->Lock());
        std::lock_guard reg(registry.RegistryLock());
    }
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find("lock taken out of order"), std::string::npos);
#endif
}

}  // namespace
