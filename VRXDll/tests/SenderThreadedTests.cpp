// The Sender against the scripted lobby server: a server that stops reading holds up
// neither the other servers nor its own order, and an unload sends what the game queued
// before it logs off.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXDll/tests/LibraryFixture.h"
#include "platform/Clock.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/support/OwnName.h"

using namespace std::chrono_literals;
namespace wire = peers::wire;

namespace {

using namespace librarytest;

// Game messages echoed back, counted per server.
struct Echoes {
    std::mutex lock;
    std::condition_variable changed;
    std::map<uint32_t, size_t> count;

    static void Callback(uint32_t serverId, uint32_t, uint32_t, uint16_t, const uint8_t*, uint16_t, void* context)
    {
        auto* self = static_cast<Echoes*>(context);
        {
            std::lock_guard guard(self->lock);
            ++self->count[serverId];
        }
        self->changed.notify_all();
    }
    bool waitFor(uint32_t serverId, size_t n)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, [&] { return count[serverId] >= n; });
    }
};

// A payload that carries its sequence number in its first four bytes.
std::string numbered(uint32_t sequence, size_t size)
{
    std::string payload(size, 'x');
    std::memcpy(payload.data(), &sequence, sizeof sequence);
    return payload;
}

// The sequence numbers of the game messages a connection received, in arrival order.
std::vector<uint32_t> sequencesOn(const LobbyPeer& peer, size_t connection)
{
    std::vector<uint32_t> sequences;
    for (const auto& message : peer.received(connection)) {
        // The game header's sender and comm id words come before the payload.
        if (message.opcode < 0x9B && message.body.size() >= 12) {
            uint32_t sequence = 0;
            std::memcpy(&sequence, message.body.data() + 8, sizeof sequence);
            sequences.push_back(sequence);
        }
    }
    return sequences;
}

bool inOrderFromZero(const std::vector<uint32_t>& sequences, size_t count)
{
    if (sequences.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (sequences[i] != i)
            return false;
    return true;
}

// Type 0x80, a channel message, travels as 0x89.
constexpr uint16_t kGameOpcode = 0x89;

class Sender : public Library {
protected:
    // Two servers on the scripted lobby server: the first (connection 0) stops reading
    // and gets more game messages than the loopback buffers hold, so its socket fills up.
    void stallTheFirstOfTwoServers()
    {
        m_callbacks.gameMessageCallback = &Echoes::Callback;
        m_callbacks.gameContext = &m_echoes;
        m_stalled = connect();
        ASSERT_GE(m_stalled, 0);
        std::strcpy(m_block.userName, "second");
        m_lively = connect();
        ASSERT_GE(m_lively, 0);
        ASSERT_EQ(m_peer.connectionCount(), 2u);
        m_peer.setEchoGameMessages(true);
        m_peer.holdReading(0, true);
        for (uint32_t i = 0; i < kBacklog; ++i) {
            const std::string payload = numbered(i, 1000);
            ASSERT_EQ(VRXSendMessage(m_stalled, 0, 0x80, nullptr, 0, payload.data(),
                                     static_cast<uint32_t>(payload.size())),
                      0);
        }
    }
    // Sends one message to the lively server and waits for its echo: how long it took.
    std::chrono::steady_clock::duration roundTrip(int trip)
    {
        const std::string payload = numbered(static_cast<uint32_t>(trip), 16);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(
            VRXSendMessage(m_lively, 0, 0x80, nullptr, 0, payload.data(), static_cast<uint32_t>(payload.size())), 0);
        EXPECT_TRUE(m_echoes.waitFor(static_cast<uint32_t>(m_lively), static_cast<size_t>(trip)));
        return std::chrono::steady_clock::now() - sent;
    }

    // Fake time for the rest of the test, from before anything of the test stamps a time.
    // The clock outlives the library's threads: back on the real clock, the detach wakes
    // every wait still counting fake time.
    void useFakeClock() { platform::setClock(&m_clock); }
    // Moves fake time on in steps, each followed by a moment for the Sender to look at the
    // stalled socket again, until a server is lost; gives up before the heartbeat's
    // time-out could close it instead. The fake time when the loss was seen.
    uint32_t advanceUntilAServerIsLost()
    {
        constexpr uint32_t kStep = 50;
        // A socket may still take a little now and then (the peer's kernel makes room
        // in its full buffer), and every byte taken starts the give-up time again.
        while (m_events.count(0x2A0) == 0 && platform::GetTickCount() < 50'000) {
            m_clock.advance(kStep);
            std::this_thread::sleep_for(1ms);
        }
        return platform::GetTickCount();
    }
    void TearDown() override
    {
        platform::setClock(nullptr);
        Library::TearDown();
    }

    static constexpr uint32_t kBacklog = 8000;
    int32_t m_stalled = -1;
    int32_t m_lively = -1;
    // Outlives the library's detach in TearDown: echoes may still be delivered until then.
    Echoes m_echoes;
    platform::FakeClock m_clock;
};

TEST_F(Sender, AServerThatStopsReadingHoldsUpNeitherAnotherServerNorItsOwnOrder)
{
    // However slow the machine, the stalled server is not given up while the test runs.
    Timing().sendGiveUp = 60000;
    stallTheFirstOfTwoServers();
    // The other server's echoes come back at once, the first one too. A Sender that
    // waits for the stalled socket holds each of them up until it gives that socket up
    // after its five one-second waits.
    for (int trip = 1; trip <= 10; ++trip)
        EXPECT_LT(roundTrip(trip), 2000ms) << "round trip " << trip;
    EXPECT_GT(Runtime::Current()->QueuedSendCount(), 0);  // still waiting for the stalled server

    // Reading again, the stalled server gets every message, in order.
    m_peer.setEchoGameMessages(false);
    m_peer.holdReading(0, false);
    ASSERT_TRUE(m_peer.waitForMessages(0, kGameOpcode, kBacklog, 30s));
    EXPECT_TRUE(inOrderFromZero(sequencesOn(m_peer, 0), kBacklog));
}

TEST_F(Sender, AServerThatTakesNothingForTheGiveUpTimeLosesItsOwnMessagesOnly)
{
    useFakeClock();
    stallTheFirstOfTwoServers();
    // Given up: what was queued for the stalled server is dropped, and the server is lost.
    advanceUntilAServerIsLost();
    ASSERT_TRUE(m_events.waitFor(0x2A0, 1));
    EXPECT_EQ(m_events.of(0x2A0).at(0).serverId, static_cast<uint32_t>(m_stalled));
    EXPECT_EQ(Runtime::Current()->QueuedSendCount(), 0);
    // The other server never noticed.
    EXPECT_LT(roundTrip(1), 2000ms);
    EXPECT_EQ(m_events.count(0x2A0), 1u);
}

TEST_F(Sender, UnloadSendsTheQueuedMessagesBeforeLoggingOff)
{
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    constexpr uint32_t kQueued = 50;
    Runtime::Current()->HoldSender(true);
    for (uint32_t i = 0; i < kQueued; ++i) {
        const std::string payload = numbered(i, 200);
        ASSERT_EQ(VRXSendMessage(id, 0, 0x80, nullptr, 0, payload.data(), static_cast<uint32_t>(payload.size())), 0);
    }
    Runtime::Current()->HoldSender(false);
    VRXDllProcessDetach();
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x104, 1, kBound));
    EXPECT_TRUE(inOrderFromZero(sequencesOn(m_peer, 0), kQueued));
    // LOG_OFF comes after the last game message.
    const auto received = m_peer.received(0);
    size_t lastGame = 0, logOff = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i].opcode < 0x9B)
            lastGame = i;
        if (received[i].opcode == 0x104 && logOff == 0)
            logOff = i;
    }
    EXPECT_GT(logOff, lastGame);
    VRXDllProcessAttach();  // for TearDown's detach
}

// True when a connection received at least one game message and every one is a whole
// channel message of 1,000 bytes carrying its place in order from 0.
::testing::AssertionResult wholeAndInOrder(const LobbyPeer& peer, size_t connection)
{
    uint32_t next = 0;
    for (const auto& message : peer.received(connection)) {
        if (message.opcode == 0x100)
            continue;  // the login
        // The 12-byte game header (its message header included), then the payload.
        if (message.opcode != kGameOpcode || message.length != 12 + 1000)
            return ::testing::AssertionFailure() << "message " << next << " has opcode " << message.opcode << " and "
                                                 << message.length << " bytes";
        uint32_t sequence = 0;
        std::memcpy(&sequence, message.body.data() + 8, sizeof sequence);
        if (sequence != next)
            return ::testing::AssertionFailure() << "message " << next << " carries " << sequence;
        ++next;
    }
    if (next == 0)
        return ::testing::AssertionFailure() << "no game message arrived";
    return ::testing::AssertionSuccess() << next << " whole messages";
}

// True when what followed the whole game messages of a connection at its end is no more
// than a start of the next one in order: a cut message is the connection's last.
::testing::AssertionResult atMostTheStartOfTheNext(const LobbyPeer& peer, size_t connection)
{
    const std::string trailing = peer.trailingBytes(connection);
    if (trailing.empty())
        return ::testing::AssertionSuccess() << "no cut message";
    std::string lastGame;
    uint32_t next = 0;
    for (const auto& message : peer.received(connection)) {
        if (message.opcode == kGameOpcode) {
            lastGame = message.body;
            ++next;
        }
    }
    if (lastGame.size() < 8)
        return ::testing::AssertionFailure() << trailing.size() << " bytes after no game message";
    // The next message as it would have gone: header, the same sender and comm id words,
    // then its payload.
    const std::string expected = wire::header(kGameOpcode, 12 + 1000) + lastGame.substr(0, 8) + numbered(next, 1000);
    if (trailing.size() >= expected.size() || expected.compare(0, trailing.size(), trailing) != 0)
        return ::testing::AssertionFailure() << trailing.size() << " bytes after message " << next
                                             << " are not the start of the next";
    return ::testing::AssertionSuccess() << "the first " << trailing.size() << " bytes of message " << next;
}

// The log of the test that reads it, apart from the library's default log.
const std::string& ownLog()
{
    static const std::string name = testsupport::ownName("vrxdll_sender_given_up_test");
    return name;
}

std::string libraryLog()
{
    std::ifstream in(ownLog(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Sender, AServerGivenUpInTheMiddleOfAFloodIsLostAtOnceAndGetsOnlyWholeMessages)
{
    CloseLog();
    OpenLog(ownLog().c_str());
    useFakeClock();
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    m_peer.holdReading(0, true);
    for (uint32_t i = 0; i < kBacklog; ++i) {
        const std::string payload = numbered(i, 1000);
        ASSERT_EQ(VRXSendMessage(id, 0, 0x80, nullptr, 0, payload.data(), static_cast<uint32_t>(payload.size())), 0);
    }
    // The Sender fills the socket and waits for it. Once it took nothing for the give-up
    // time, the server is lost at once: the game hears it with the location of a
    // connection given up by the Sender, long before a heartbeat could tell.
    const uint32_t lostAt = advanceUntilAServerIsLost();
    ASSERT_TRUE(m_events.waitFor(0x2A0, 1, 2s));
    EXPECT_GE(lostAt, Timing().sendGiveUp);
    const auto loss = m_events.of(0x2A0).at(0);
    EXPECT_EQ(loss.serverId, static_cast<uint32_t>(id));
    EXPECT_EQ(wordAt(loss.record, 0), static_cast<uint32_t>(platform::WSAETIMEDOUT));
    EXPECT_EQ(wordAt(loss.record, 1), kLossSendGivenUp);
    EXPECT_EQ(Runtime::Current()->QueuedSendCount(), 0);
    // A message sent now never follows a cut one on the wire.
    const std::string late = numbered(kBacklog, 1000);
    VRXSendMessage(id, 0, 0x80, nullptr, 0, late.data(), static_cast<uint32_t>(late.size()));

    // Reading again, the server finds whole messages in order, and then the end.
    m_peer.holdReading(0, false);
    ASSERT_TRUE(m_peer.waitForClientClosed(0, kBound));
    EXPECT_TRUE(wholeAndInOrder(m_peer, 0));
    // The last of them may be cut short, and nothing follows it.
    EXPECT_TRUE(atMostTheStartOfTheNext(m_peer, 0));
    const std::string log = libraryLog();
    EXPECT_NE(log.find("disconnected due to error 10060 from location 6000"), std::string::npos);
    EXPECT_NE(log.find("Sender gave up the connection of Server " + std::to_string(id)), std::string::npos);
    std::remove(ownLog().c_str());
}

TEST_F(Sender, UnloadOrLogOffWhileTheServerEchoesDeliversEveryMessageAndThenTheLogOff)
{
    // A server that takes its time and echoes what it reads: when the connection ends,
    // the echoes fill the library's receive side and much of what it sent still waits to
    // be read. Closing with unread bytes would reset the connection and lose all that.
    constexpr uint32_t kQueued = 500;
    // The server closes its end once it has read everything; the bounds of the unload and
    // of the log-off only keep a server that never does from holding them up, and how soon
    // this one gets there depends on the machine.
    Timing().detachDrain = 30000;
    Timing().logOffDrain = 30000;
    m_peer.setEchoGameMessages(true);
    m_peer.setReadPause(200us);
    struct Ending {
        const char* name;
        bool unload;  // else the game logs off once everything is written
    };
    size_t connection = 0;
    for (const Ending& ending : {Ending{"unload", true}, Ending{"log-off", false}}) {
        for (int run = 0; run < 3; ++run, ++connection) {
            SCOPED_TRACE(std::string(ending.name) + " " + std::to_string(run));
            const int32_t id = connect();
            ASSERT_GE(id, 0);
            for (uint32_t i = 0; i < kQueued; ++i) {
                const std::string payload = numbered(i, 1000);
                ASSERT_EQ(VRXSendMessage(id, 0, 0x80, nullptr, 0, payload.data(),
                                         static_cast<uint32_t>(payload.size())),
                          0);
            }
            if (ending.unload) {
                VRXDllProcessDetach();
            } else {
                // LOG_OFF overtakes queued game messages: it is asked for once they went.
                ASSERT_TRUE(Runtime::Current()->WaitForAllSends(10000));
                ASSERT_EQ(VRXLogOffServer(id), 0);
            }
            ASSERT_TRUE(m_peer.waitForClientClosed(connection, kBound));
            EXPECT_TRUE(inOrderFromZero(sequencesOn(m_peer, connection), kQueued));
            // LOG_OFF after the last game message.
            const auto received = m_peer.received(connection);
            size_t logOff = received.size();
            for (size_t i = 0; i < received.size(); ++i)
                if (received[i].opcode == 0x104)
                    logOff = i;
            ASSERT_LT(logOff, received.size());
            EXPECT_EQ(received[logOff - 1].opcode, kGameOpcode);
            if (ending.unload)
                VRXDllProcessAttach();
            else
                ASSERT_TRUE(waitForRegistryCount(0));
        }
    }
}

TEST_F(Sender, AServerThatNeverClosesItsEndHoldsUpAnUnloadNoLongerThanTheBound)
{
    Timing().detachDrain = 300;
    m_peer.setCloseWhenClientCloses(false);
    const int32_t id = connect();
    ASSERT_GE(id, 0);
    const auto before = std::chrono::steady_clock::now();
    VRXDllProcessDetach();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(m_peer.waitForMessages(0, 0x104, 1, kBound));
    EXPECT_TRUE(m_peer.waitForClientClosed(0, kBound));
    EXPECT_GE(took, 250ms);  // it waited for the server's end
    EXPECT_LT(took, 3s);     // and no longer than the bound allows
    EXPECT_EQ(ThreadListCount(), 0);
    VRXDllProcessAttach();  // for TearDown's detach
}

// Logging off every server (an unload, FORCE_LOGOFF) waits for all their LOG_OFFs at
// once: however many servers take nothing, they are all done by the one tick they share.
TEST_F(Sender, ServersThatTakeNothingShareOneBoundForTheirLogOffs)
{
    useFakeClock();
    constexpr size_t kServers = 3;
    for (size_t i = 0; i < kServers; ++i) {
        const std::string name = "racer" + std::to_string(i);
        std::strcpy(m_block.userName, name.c_str());
        ASSERT_GE(connect(), 0);
    }
    // Nothing goes out: each LOG_OFF waits for as long as it may.
    Runtime::Current()->HoldSender(true);
    // Fake time stands still but for the test's steps.
    const uint32_t closeByTick = platform::GetTickCount() + Timing().detachDrain;
    std::promise<void> loggedOff;
    std::future<void> done = loggedOff.get_future();
    std::thread disconnecting([&] {
        DisconnectAll(*Runtime::Current(), closeByTick);
        loggedOff.set_value();
    });
    while (platform::GetTickCount() < closeByTick && done.wait_for(1ms) != std::future_status::ready)
        m_clock.advance(10);
    const bool inTime = done.wait_for(kBound) == std::future_status::ready;
    // Late waits end as the clock moves on; a log-off that never returns fails the run
    // rather than stalling it (the thread cannot be joined then).
    const auto giveUp = std::chrono::steady_clock::now() + kBound;
    while (done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < giveUp)
        m_clock.advance(1000);
    if (done.wait_for(0ms) != std::future_status::ready) {
        std::fprintf(stderr, "DisconnectAll never returned\n");
        std::abort();
    }
    disconnecting.join();
    EXPECT_TRUE(inTime) << "the log-offs were still waiting at the shared bound";
    EXPECT_EQ(Runtime::Current()->Registry().Count(), 0);
    Runtime::Current()->HoldSender(false);
    for (size_t i = 0; i < kServers; ++i)
        EXPECT_TRUE(m_peer.waitForClientClosed(i, kBound)) << "server " << i;
}

}  // namespace
