// The Sender against the scripted lobby server: a server that stops reading holds up
// neither the other servers nor its own order, and an unload sends what the game queued
// before it logs off.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VRXDll/tests/LibraryFixture.h"
#include "tests/peers/sockets/PeerWire.h"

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

    static constexpr uint32_t kBacklog = 8000;
    int32_t m_stalled = -1;
    int32_t m_lively = -1;
    // Outlives the library's detach in TearDown: echoes may still be delivered until then.
    Echoes m_echoes;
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

TEST_F(Sender, AServerThatTakesNothingForTheGiveUpTimeLosesItsChannelsMessagesOnly)
{
    Timing().sendGiveUp = 300;
    stallTheFirstOfTwoServers();
    // Given up: what was queued for the stalled channel is dropped.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (Runtime::Current()->QueuedSendCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(Runtime::Current()->QueuedSendCount(), 0);
    // The other server never noticed.
    EXPECT_LT(roundTrip(1), 2000ms);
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

}  // namespace
