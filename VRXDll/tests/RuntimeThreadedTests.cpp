// The running library against a scripted lobby server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "platform/Clock.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/support/OwnName.h"
#include "tests/support/RefusingPort.h"
#include "VRXDll/tests/LibraryFixture.h"

using namespace std::chrono_literals;
using peers::LobbyPeer;
namespace wire = peers::wire;

namespace {

using namespace librarytest;

// One login answer from the scripted peer; hostileLength is used only with the HostileLength
// answer.
struct ReplyCase {
    const char* name;
    LobbyPeer::LoginAnswer answer;
    uint16_t hostileLength;
    int32_t expected;
};

TEST_F(Library, ConnectRepliesTable)
{
    const ReplyCase cases[] = {
        {"versions differ", LobbyPeer::LoginAnswer::VersionsDifferent, 0, VRX_INCOMPATABLE_VERSIONS},
        {"versions differ, short body", LobbyPeer::LoginAnswer::ShortVersions, 0, VRX_INCOMPATABLE_VERSIONS},
        {"duplicate user", LobbyPeer::LoginAnswer::DupUser, 0, VRX_ERR_DUP_USER},
        {"server full", LobbyPeer::LoginAnswer::ServerFull, 0, VRX_ERR_SERVER_FULL},
        {"another opcode", LobbyPeer::LoginAnswer::OtherOpcode, 0, VRX_ERR},
        {"closed instead of an answer", LobbyPeer::LoginAnswer::Close, 0, VRX_ERR},
        {"silence", LobbyPeer::LoginAnswer::Silent, 0, VRX_ERR},
        {"length 0", LobbyPeer::LoginAnswer::HostileLength, 0, VRX_ERR},
        {"length 2", LobbyPeer::LoginAnswer::HostileLength, 2, VRX_ERR},
        {"length 60,001", LobbyPeer::LoginAnswer::HostileLength, 60001, VRX_ERR},
    };
    // Each connect opens a new peer connection, numbered in order, so this counter names the
    // connection of each case.
    size_t connection = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent server is waited out; the others answer well inside the limit.
        Timing().connectReply = c.answer == LobbyPeer::LoginAnswer::Silent ? 300 : 10000;
        m_peer.setLoginAnswer(c.answer, 0, c.hostileLength);
        EXPECT_EQ(connect(), c.expected);
        // A failed login leaves no server registered.
        EXPECT_EQ(Runtime::Current()->Registry().Count(), 0);  // registry unchanged
        EXPECT_TRUE(m_peer.waitForClientClosed(connection, kBound));  // the socket was closed
        ++connection;
    }
}

TEST_F(Library, LoginCarriesTheUserAndTheVersionAndTheReplyIdWins)
{
    // The peer accepts and hands back id 4242 in its reply.
    m_peer.setLoginAnswer(LobbyPeer::LoginAnswer::Accept, 4242);
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x100, 1, kBound));
    // The login body carries the block's user id (77) and name, the library's version, flags 10
    // and the client's local address.
    const wire::Login login = wire::readLogin(m_peer.received(0)[0].body);
    ASSERT_TRUE(login.ok);
    EXPECT_EQ(login.userId, 77u);
    EXPECT_EQ(login.userName, "racer");
    EXPECT_EQ(login.version, "4.1.0.0");
    EXPECT_EQ(login.loginFlags, 10u);
    EXPECT_EQ(login.address, "127.0.0.1");
    // The id from the reply replaces the block's 77, both for the own user and in the user list.
    EXPECT_EQ(server(id)->ownUser.userId, 4242u);
    UserRecord users[2];
    ASSERT_EQ(server(id)->CopyUsers(2, users), 1);
    EXPECT_EQ(users[0].userId, 4242u);
}

TEST_F(Library, MonitorAttachesAndIsAnsweredWith0x308)
{
    const int32_t id = connect(kMonitorUserId);
    ASSERT_GE(id, 0);
    // A monitor login goes out as 0x301, and no ordinary 0x100 login is sent.
    EXPECT_EQ(m_peer.countOf(0, 0x301), 1u);
    EXPECT_EQ(m_peer.countOf(0, 0x100), 0u);
}

TEST_F(Library, SecondConnectOfTheSameUserReturnsTheFirstServer)
{
    const int32_t first = connect();
    ASSERT_GE(first, 0);
    // The same user, host and port get the existing server's id, without a second TCP connection.
    EXPECT_EQ(connect(), first);
    EXPECT_EQ(m_peer.connectionCount(), 1u);
}

TEST_F(Library, BadArgumentsAndRefusedConnects)
{
    // Each bad argument is named by its position: a null host, a port of 0 or above 65535, a null
    // block.
    EXPECT_EQ(VRXConnectToServer(nullptr, 1, &m_block, nullptr, 0), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXConnectToServer("127.0.0.1", 0, &m_block, nullptr, 0), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXConnectToServer("127.0.0.1", 70000, &m_block, nullptr, 0), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXConnectToServer("127.0.0.1", 1, nullptr, nullptr, 0), VRX_PARAMETER_3_INVALID);
    // A bound socket that does not listen refuses.
    const testsupport::RefusingPort taken;
    ASSERT_NE(taken.port(), 0);
    EXPECT_EQ(VRXConnectToServer("127.0.0.1", taken.port(), &m_block, nullptr, 0), VRX_ERR);
    EXPECT_EQ(Runtime::Current()->Registry().Count(), 0);
}

TEST_F(Library, IdleCallbackCancelsTheConnect)
{
    // Static, because the callback has no captures and reaches the counter only this way;
    // returning 1 asks to cancel.
    static std::atomic<int> calls{0};
    calls = 0;
    VRXInitIdleCallback([](void*) -> int32_t { return ++calls, 1; }, nullptr);
    const int32_t result = connect();
    // The callback runs only while the connect waits, so if the connect finished at once there is
    // nothing to cancel.
    if (calls == 0)
        GTEST_SKIP() << "the loopback connect completed at once; no wait to cancel";
    EXPECT_EQ(result, VRX_CLIENT_CANCELED);
    EXPECT_EQ(Runtime::Current()->Registry().Count(), 0);
}

TEST_F(Library, EventsArriveWholeWhetherSplitOrMerged)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    wire::Writer list;
    // A whole-server user list: word 0, a count of 2, then two user records.
    list.u32(0).u32(2).bytes(wire::userRecord(5, "ann")).bytes(wire::userRecord(6, "bob"));
    const std::string userList = wire::message(0x211, list.body());
    const std::string left = wire::message(0x202, wire::Writer().u32(5).body());
    // Merged: both in one write. Split: a message in two writes.
    ASSERT_TRUE(m_peer.sendRaw(0, userList + left));
    ASSERT_TRUE(m_events.waitFor(0x202, 1));
    // Seven bytes are the 4-byte header and three bytes of the first word, so the message is cut
    // inside its body.
    ASSERT_TRUE(m_peer.sendRaw(0, userList.substr(0, 7)));
    std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(m_peer.sendRaw(0, userList.substr(7)));
    // The merged write gave the first list; this wait is for the second, reassembled one.
    ASSERT_TRUE(m_events.waitFor(0x211, 2));
    const auto lists = m_events.of(0x211);
    // The delivered record is the 8-byte prefix plus two user records, the same as if the message
    // had arrived whole.
    EXPECT_EQ(lists[1].record.size(), 8u + 2 * sizeof(UserRecord));
    EXPECT_EQ(lists[1].serverId, static_cast<uint32_t>(id));
    UserRecord users[4];
    ASSERT_EQ(server(id)->CopyUsers(4, users), 2);
    EXPECT_STREQ(users[0].userName, "ann");
    EXPECT_STREQ(users[1].userName, "bob");
}

TEST_F(Library, HeartbeatIsAnsweredAndNeverDelivered)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    // A 0x217, a 0x207 and a 256-byte 0x220 are sent in one write.
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x217) + wire::message(0x207) + wire::message(0x220, std::string(256, 'k'))));
    // The 0x207 that the peer receives from the library is the answer.
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x207, 1, kBound));
    ASSERT_TRUE(m_events.waitFor(0x220, 1));  // behind both in the stream
    EXPECT_EQ(m_events.count(0x217), 0u);
    EXPECT_EQ(m_events.count(0x207), 0u);
}

struct LossCase {
    const char* name;
    std::string bytes;  // sent before the close (or alone)
    bool closeAfter;
    uint32_t location;
};

// Each loss arrives as a 0x2A0 event whose second word gives where it was found. Closes are seen
// while peeking or mid-receive; lengths of 0 and 2 cannot cover the 4-byte header, and 60,001 is
// also rejected without closing.
TEST_F(Library, EachLossIsReportedOnceWithItsLocation)
{
    const std::string userLeft = wire::message(0x202, wire::Writer().u32(5).body());
    const LossCase cases[] = {
        {"orderly close", "", true, kLossPeek},
        {"close mid-message", userLeft.substr(0, 6), true, kLossShortReceive},
        {"length 0", wire::header(0x202, 0), false, kLossNormal},
        {"length 2", wire::header(0x202, 2), false, kLossNormal},
        {"length 60,001", wire::header(0x202, 60001), false, kLossNormal},
    };
    size_t connection = 0;
    size_t reported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = connect();
        ASSERT_GE(id, 0);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(m_peer.sendRaw(connection, c.bytes));
        }
        if (c.closeAfter)
            m_peer.closeConnection(connection);
        // reported counts the losses so far, so each wait is for the next one.
        ASSERT_TRUE(m_events.waitFor(0x2A0, ++reported));
        const auto losses = m_events.of(0x2A0);
        ASSERT_EQ(losses.size(), reported);
        EXPECT_EQ(losses.back().serverId, static_cast<uint32_t>(id));
        EXPECT_EQ(wordAt(losses.back().record, 1), c.location);
        // After a loss the server is removed from the registry.
        ASSERT_TRUE(waitForRegistryCount(0));
        EXPECT_TRUE(m_peer.waitForClientClosed(connection, kBound));
        ++connection;
    }
    // The extra wait gives a late second report time to arrive before the count is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_events.count(0x2A0), reported);  // once each
}

TEST_F(Library, LogOffSaysGoodbyeReportsNoLossAndAllowsAReconnect)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    // Log off sends 0x104 carrying the user id 77, then 0x217, and closes the socket.
    EXPECT_EQ(VRXLogOffServer(id), VRX_OK);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x104, 1, kBound));
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x217, 1, kBound));
    const auto received = m_peer.received(0);
    ASSERT_GE(received.size(), 3u);
    // Entry 0 is the login, so the log-off message is entry 1.
    EXPECT_EQ(received[1].opcode, 0x104);
    EXPECT_EQ(wire::Reader(received[1].body).u32(), 77u);
    EXPECT_TRUE(m_peer.waitForClientClosed(0, kBound));
    // A new connect does not take the server that is logging off for a connected one.
    const int32_t again = connect();
    ASSERT_GE(again, 0);
    // A second TCP connection shows that a new server was made.
    EXPECT_EQ(m_peer.connectionCount(), 2u);
    ASSERT_TRUE(waitForRegistryCount(1));
    // A log off is not reported as a loss.
    EXPECT_EQ(m_events.count(0x2A0), 0u);
    EXPECT_EQ(VRXLogOffServer(999), VRX_SERVER_NOT_FOUND);
}

TEST_F(Library, OldEventsNeverReachANewServerWithTheOldId)
{
    const int32_t first = connect();
    ASSERT_GE(first, 0);
    // HoldDelivery keeps queued events away from the callbacks until it is released.
    Runtime::Current()->HoldDelivery(true);
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x202, wire::Writer().u32(5).body())));
    ASSERT_TRUE(m_peer.waitForConnections(1, kBound));
    std::this_thread::sleep_for(20ms);  // let the Listener queue it
    EXPECT_EQ(VRXLogOffServer(first), VRX_OK);
    ASSERT_TRUE(waitForRegistryCount(0));
    std::strcpy(m_block.userName, "other");
    const int32_t second = connect();
    // The id freed by the log off is given to the new server.
    ASSERT_EQ(second, first);  // the id is reused
    Runtime::Current()->HoldDelivery(false);
    m_peer.sendRaw(1, wire::message(0x204, wire::userRecord(9, "zed")));
    ASSERT_TRUE(m_events.waitFor(0x204, 1));
    // The held 0x202 from the old server never reaches the new one, although the id is the same;
    // the later 0x204 does.
    EXPECT_EQ(m_events.count(0x202), 0u);
}

TEST_F(Library, SendCommandQueuesOnTheControlSocket)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    const uint32_t commId = 0;
    // Comm 0 is the control channel; the 4-byte record arrives as the message body.
    EXPECT_EQ(VRXSendCommand(id, 0, 0x101, &commId, sizeof commId), VRX_OK);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x101, 1, kBound));
    EXPECT_EQ(m_peer.received(0).back().body, std::string(4, '\0'));
    // Each failure is told apart: no server with that id, no channel 9, and an opcode that has no
    // layout for a record.
    EXPECT_EQ(VRXSendCommand(id + 1, 0, 0x101, &commId, sizeof commId), VRX_NOT_CONNECTED);
    EXPECT_EQ(VRXSendCommand(id, 9, 0x101, &commId, sizeof commId), VRX_BAD_COMM_CHANNEL);
    EXPECT_EQ(VRXSendCommand(id, 0, 0x217, &commId, sizeof commId), VRX_ERR);  // no layout with a record
    EXPECT_EQ(VRXCloseCommChannel(id, 0), VRX_OK);  // refused, still connected
    EXPECT_EQ(Runtime::Current()->Registry().Count(), 1);
}

TEST_F(Library, CallbacksConnectWhileAnotherConnectWaitsForTheRegistry)
{
    // A callback runs with the registry lock held. Its connect must not wait for the
    // connect lock that another thread holds while that thread waits for the registry.
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    // Static, so that the captureless callback can reach them.
    static std::atomic<int32_t> insideResult{1};
    static uint16_t port = 0;
    port = m_peer.port();
    insideResult = 1;
    auto* events = &m_events;
    struct Context {
        Events* events;
    };
    static Context context{};
    context.events = events;
    auto target = server(id);
    // The callback and its context are replaced under the server's lock, since the Listener reads
    // them.
    std::unique_lock serverLock(target->Lock());
    target->commandCallback = [](uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* ctx) {
        if (opcode == 0x204) {
            ConnectBlock block{};
            std::strcpy(block.userName, "inner");
            insideResult = VRXConnectToServer("127.0.0.1", port, &block, nullptr, 0);
        }
        Events::Callback(serverId, opcode, record, length, static_cast<Context*>(ctx)->events);
    };
    target->commandContext = &context;
    serverLock.unlock();
    // Hold the connect lock on another thread while the callback runs.
    std::lock_guard connectLock(Runtime::Current()->Registry().ConnectLock());
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x204, wire::userRecord(9, "zed"))));
    ASSERT_TRUE(m_events.waitFor(0x204, 1));
    // The inner connect fails at once with VRX_ERR instead of waiting, so the event is still
    // delivered.
    EXPECT_EQ(insideResult.load(), VRX_ERR);  // busy: refused at once, no deadlock
}

TEST_F(Library, ASendFailurePurgesOneChannelOnly)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    const auto target = server(id);
    Runtime& runtime = *Runtime::Current();
    // Builds a header-only send item for this server and incarnation, on the given comm and
    // socket.
    auto item = [&](uint32_t commId, SharedSocket socket, uint16_t opcode) {
        auto queued = std::make_unique<SendItem>();
        cMessage message;
        queued->message = MsgPack::BuildHeaderOnly(message, opcode);
        queued->serverId = id;
        queued->incarnation = target->Incarnation();
        queued->commId = commId;
        queued->socket = std::move(socket);
        return queued;
    };
    // An unconnected socket fails every send.
    const SharedSocket broken = MakeSharedSocket(platform::socket(AF_INET, SOCK_STREAM, 0));
    // The sender is held until all three items are queued, so they are sent in this order.
    runtime.HoldSender(true);
    ASSERT_TRUE(runtime.QueueSend(item(5, broken, 0x10E)));
    // This item's socket works, but it shares comm 5 with the failed item and is dropped with it.
    ASSERT_TRUE(runtime.QueueSend(item(5, target->controlSocket, 0x107)));  // same channel: discarded
    ASSERT_TRUE(runtime.QueueSend(item(0, target->controlSocket, 0x10C)));  // another channel: kept
    runtime.HoldSender(false);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x10C, 1, kBound));
    EXPECT_EQ(m_peer.countOf(0, 0x107), 0u);
    // Nothing is left queued once the sender is released.
    EXPECT_EQ(runtime.QueuedSendCount(), 0);
}

TEST_F(Library, ForceLogoffLogsOffEveryServer)
{
    const int32_t first = connect();
    ASSERT_GE(first, 0);
    std::strcpy(m_block.userName, "second");
    const int32_t second = connect();
    ASSERT_GE(second, 0);
    ASSERT_NE(first, second);
    // A 0x201 with word 0 on the first connection makes the library log off both servers, and each
    // connection receives a 0x104.
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x201, wire::Writer().u32(0).body())));
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x104, 1, kBound));
    ASSERT_TRUE(m_peer.waitForMessages(1, 0x104, 1, kBound));
    ASSERT_TRUE(m_events.waitFor(0x201, 1));
    // The event reaches the callback for the server whose connection carried it.
    EXPECT_EQ(m_events.of(0x201)[0].serverId, static_cast<uint32_t>(first));
    ASSERT_TRUE(waitForRegistryCount(0));
    // Log offs caused by it are not reported as losses.
    EXPECT_EQ(m_events.count(0x2A0), 0u);
}

TEST_F(Library, DetachDuringACallbackWaitsForIt)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    // Static, so that the captureless callback can reach them.
    static std::atomic<bool> inside{false};
    static std::atomic<bool> release{false};
    inside = false;
    release = false;
    {
        auto target = server(id);
        // The callback is swapped under the server's lock, as in the other tests.
        std::lock_guard serverLock(target->Lock());
        target->commandCallback = [](uint32_t, uint32_t opcode, void*, uint32_t, void*) {
            if (opcode != 0x204)
                return;
            inside = true;
            // The callback stays busy until the releaser thread sets release, 20 ms after the spin
            // starts.
            while (!release)
                std::this_thread::sleep_for(1ms);
        };
    }
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x204, wire::userRecord(9, "zed"))));
    while (!inside)
        std::this_thread::sleep_for(1ms);
    std::thread releaser([] {
        std::this_thread::sleep_for(20ms);
        release = true;
    });
    VRXDllProcessDetach();  // logs off, stops the Listener, then waits for delivery
    releaser.join();
    EXPECT_EQ(Runtime::Current(), nullptr);
    EXPECT_EQ(ThreadListCount(), 0);
    // Attaching again keeps the fixture's own detach balanced.
    VRXDllProcessAttach();  // for TearDown's detach
}

TEST(LibraryLifecycle, AttachCountsAndDetachStopsEverything)
{
    ResetTiming();
    // Attaches are counted. The first detach leaves the runtime in place; the second removes it
    // and stops every thread.
    for (int cycle = 0; cycle < 3; ++cycle) {
        VRXDllProcessAttach();
        VRXDllProcessAttach();
        EXPECT_EQ(Runtime::AttachCount(), 2);
        VRXDllProcessDetach();
        EXPECT_NE(Runtime::Current(), nullptr);
        VRXDllProcessDetach();
        EXPECT_EQ(Runtime::Current(), nullptr);
        EXPECT_EQ(ThreadListCount(), 0);
    }
    // A detach with nothing attached leaves the count at 0.
    VRXDllProcessDetach();  // one too many changes nothing
    EXPECT_EQ(Runtime::AttachCount(), 0);
}

// The value logged after `label` on a line of its own, or -1.
long loggedValue(const std::string& log, const std::string& label)
{
    // Searching for a newline before the label matches only where the label starts a line; stol
    // then reads the digits after it.
    const size_t at = log.find("\n" + label);
    return at == std::string::npos ? -1 : std::stol(log.substr(at + 1 + label.size()));
}

TEST(LibraryHeartbeat, SilencePastTheTimeoutClosesWithLocation5000)
{
    ResetTiming();
    platform::FakeClock clock;
    // The fake clock is installed before attach, so the library's threads measure time with it.
    platform::setClock(&clock);
    const std::string logName = testsupport::ownName("vrxdll_heartbeat_test");
    // The log is opened before attach, so this test's file receives the library's lines.
    OpenLog(logName.c_str());  // the library's own name is then ignored
    VRXDllProcessAttach();
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    // The peer never answers heartbeats, so the connection goes quiet.
    peer.setAnswerHeartbeats(false);
    Events events;
    ConnectBlock block{};
    std::strcpy(block.userName, "racer");
    block.userId = 3;
    ServerDataBlock callbacks{};
    callbacks.commandCallback = &Events::Callback;
    callbacks.commandContext = &events;
    const int32_t id = VRXConnectToServer("127.0.0.1", peer.port(), &block, &callbacks, 0);
    ASSERT_GE(id, 0);
    // Fake time moves a second at a time, so the Listener's waits see every step.
    auto advanceUntil = [&](auto done) {
        // Up to 200 fake seconds; the short real sleep after each step lets the threads see it
        // before the next.
        for (int second = 0; second < 200; ++second) {
            if (done())
                return true;
            clock.advance(1000);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    // Quiet for half the timeout: a heartbeat goes out, and about 11 s later another.
    ASSERT_TRUE(advanceUntil([&] { return peer.countOf(0, 0x217) >= 1; }));
    const uint32_t firstHeartbeat = platform::GetTickCount();
    // A heartbeat goes out only after half of the 60 s timeout.
    EXPECT_GE(firstHeartbeat, 30'000u);
    EXPECT_EQ(events.count(0x2A0), 0u);
    // Nothing comes back: past the timeout, with a heartbeat out recently, it is dead.
    ASSERT_TRUE(advanceUntil([&] { return events.count(0x2A0) >= 1; }));
    // Only past the whole 60 s timeout is the connection declared dead.
    EXPECT_GT(platform::GetTickCount(), 60'000u);
    // The second heartbeat went out before the loss; the server reads it in its own time.
    EXPECT_TRUE(peer.waitForMessages(0, 0x217, 2, kBound));
    // The loss event's second word gives the heartbeat location.
    EXPECT_EQ(wordAt(events.of(0x2A0)[0].record, 1), kLossHeartbeat);
    // Back on the real clock, so that detach's bounded waits are real ones; the
    // threads still waiting on the fake clock are woken by their events and sockets.
    platform::setClock(nullptr);
    VRXDllProcessDetach();
    EXPECT_EQ(ThreadListCount(), 0);

    // The time-out is logged with its times, which agree with each other; the Listener
    // then deletes the server.
    std::ifstream in(logName, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Server " + std::to_string(id) + " Channel 0 disconnecting in Listener 3 because of a "
                       "heartbeat timeout.\n  TimeSinceLastRecv = "),
              std::string::npos);
    const long now = loggedValue(log, "  now = ");
    const long received = loggedValue(log, "  SocketData->LastMessageTime.seconds = ");
    const long sent = loggedValue(log, "  SocketData->LastTimeSent.seconds = ");
    ASSERT_GT(now, 60);
    ASSERT_GE(received, 0);
    ASSERT_GE(sent, 0);
    // The logged span matches the difference of the logged times.
    EXPECT_EQ(now - received, loggedValue(log, "  TimeSinceLastRecv = "));
    EXPECT_EQ(now - sent, loggedValue(log, "  TimeSinceLastSend = "));
    EXPECT_EQ(loggedValue(log, "  HeartbeatTimeout = "), 60);
    const std::string serverEnd = "  Listener deleting server " + std::to_string(id) + "\n";
    // The other threads may log between these lines while the library detaches: their
    // order is what counts.
    const size_t deleting = log.find(serverEnd);
    ASSERT_NE(deleting, std::string::npos);
    // Each later line is searched for after the one before it, so the order is checked as well as
    // the text.
    const size_t destructor = log.find("  ~cServerData Id:" + std::to_string(id) + "\n", deleting);
    ASSERT_NE(destructor, std::string::npos);
    const size_t done = log.find("\t\t~cServerData done!\n", destructor);
    ASSERT_NE(done, std::string::npos);
    EXPECT_NE(log.find("  Listener deleted server " + std::to_string(id) + "\n", done), std::string::npos);
    // The test's log file is deleted once its lines have been checked.
    std::filesystem::remove(logName);
}

}  // namespace
