// Opening comm channels against the scripted lobby server: TCP channels on the control
// socket, UDP channels with their handshake, socket and Listener, the fallback of
// UDP-preferred to TCP, and the opener's failures.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "VRXDll/tests/LibraryFixture.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/support/RefusingPort.h"

namespace {

using namespace librarytest;
using Answer = peers::LobbyPeer::ChannelAnswer;
using peers::UdpEchoPeer;
namespace wire = peers::wire;

// What the game-message callback saw.
struct GameMessages {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> bodies;  // comm id (4 bytes, host order), then the data

    static void Callback(uint32_t, uint32_t, uint32_t commId, uint16_t, const uint8_t* data, uint16_t length,
                         void* context)
    {
        auto* self = static_cast<GameMessages*>(context);
        std::string body(reinterpret_cast<const char*>(&commId), 4);
        body.append(reinterpret_cast<const char*>(data), length);
        {
            std::lock_guard guard(self->lock);
            self->bodies.push_back(body);
        }
        self->changed.notify_all();
    }
    bool waitFor(std::size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, [&] { return bodies.size() >= count; });
    }
};

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// A game message to the channel as the server relays it: sender, comm id, payload.
std::string gameMessage(uint32_t sender, uint32_t commId, const std::string& payload)
{
    wire::Writer w;
    w.u32(sender).u32(commId).bytes(payload);
    return wire::message(0x89, w.body());
}

// Ten of these make the bound of every other wait here.
constexpr uint32_t kAnsweredRound = std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count() / 10;
// Rounds for an endpoint that never answers: the ten of them pass quickly.
constexpr uint32_t kSilentRound = 20;

class ThreadedChannelOpen : public Library {
protected:
    void SetUp() override
    {
        Library::SetUp();
        Timing().channelReply = 20000;
        // An answering endpoint ends a handshake round at once, so the rounds can be
        // long: ten short ones are a real-time limit that a loaded machine misses, and
        // a round that runs out sends a second HEARTBEAT whose echo the Listener gets.
        // Tests of a silent endpoint shorten the round themselves.
        Timing().udpHandshakeRound = kAnsweredRound;
        ASSERT_TRUE(m_peer.startUdp(1));
        m_callbacks.gameMessageCallback = &GameMessages::Callback;
        m_callbacks.gameContext = &m_game;
        m_id = connect();
        ASSERT_GE(m_id, 0);
        m_request = {};
        std::strcpy(m_request.channelName, "race room");
        std::strcpy(m_request.channelTag, "tag");
    }
    int32_t open(uint32_t protocol, uint32_t commId = 0, uint32_t flags = 0)
    {
        return VRXAddCommChannelAtSlot(m_id, protocol, commId, &m_request, flags, -1, 1);
    }
    std::vector<wire::ChannelOpen> opensReceived()
    {
        std::vector<wire::ChannelOpen> opens;
        for (const auto& message : m_peer.received(0))
            if (message.opcode == 0x106)
                opens.push_back(wire::readChannelOpen(message.body));
        return opens;
    }
    std::vector<std::pair<uint32_t, uint32_t>> udpResults()
    {
        std::vector<std::pair<uint32_t, uint32_t>> results;
        for (const auto& message : m_peer.received(0)) {
            if (message.opcode != 0x125)
                continue;
            wire::Reader r(message.body);
            const uint32_t commId = r.u32();
            results.emplace_back(commId, r.u32());
        }
        return results;
    }

    GameMessages m_game;
    int32_t m_id = -1;
    ChannelRequest m_request{};
};

struct OpenCase {
    const char* name;
    uint32_t protocol;
    uint32_t commId;
    uint32_t requestedPort;  // kServerPort: the server's own
    bool nullRequest;
    Answer answer;
    int32_t expected;  // kGranted: the comm id granted
    std::size_t opensSent;
};
constexpr uint32_t kServerPort = 0xFFFFFFFF;
constexpr int32_t kGranted = 1000;

TEST_F(ThreadedChannelOpen, TcpOpeningTable)
{
    const OpenCase cases[] = {
        {"TCP, any port", 33, 7, 0, false, Answer::Grant, kGranted, 1},
        {"TCP, the server's port", 33, 8, kServerPort, false, Answer::Grant, kGranted, 1},
        {"TCP with drop, comm id from the server", 66, 0, 0, false, Answer::Grant, kGranted, 1},
        {"conditional grant", 33, 9, 0, false, Answer::ConditionalGrant, kGranted, 1},
        {"another port", 33, 10, 1, false, Answer::Grant, VRX_PARAMETER_4_INVALID, 0},
        {"bad protocol", 34, 11, 0, false, Answer::Grant, VRX_PARAMETER_2_INVALID, 0},
        {"null request", 33, 12, 0, true, Answer::Grant, VRX_PARAMETER_4_INVALID, 0},
        {"comm id open already", 33, 7, 0, false, Answer::Grant, VRX_ERR_CHANNEL_ALREADY_OPEN, 0},
        {"denied", 33, 13, 0, false, Answer::Deny, VRX_ACCESS_DENIED, 1},
        {"no answer", 33, 14, 0, false, Answer::Ignore, VRX_TIMEOUT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_peer.setChannelAnswer(c.answer);
        Timing().channelReply = c.answer == Answer::Ignore ? 100 : 20000;
        m_request.requestedPort = c.requestedPort == kServerPort ? m_peer.port() : c.requestedPort;
        const std::size_t before = opensReceived().size();
        const int32_t result =
            VRXAddCommChannelAtSlot(m_id, c.protocol, c.commId, c.nullRequest ? nullptr : &m_request, 0x4000, 3, 0);
        if (c.expected == kGranted) {
            ASSERT_GT(result, 0);
            auto channel = server(m_id)->FindChannel(static_cast<uint32_t>(result));
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(channel->record.port, m_peer.port());
            EXPECT_EQ(channel->socket, server(m_id)->controlSocket);
            EXPECT_EQ(channel->record.protocol, 33u);
            EXPECT_EQ(channel->record.granted, c.answer == Answer::Grant ? 1 : 0);
            EXPECT_EQ(channel->record.drop, 1);
            EXPECT_EQ(m_request.protocol, c.protocol);
        } else {
            EXPECT_EQ(result, c.expected);
        }
        EXPECT_EQ(opensReceived().size() - before, c.opensSent);
    }
    // What the server read: the channel as asked for, port and protocol as opened.
    const auto opens = opensReceived();
    ASSERT_GE(opens.size(), 3u);
    EXPECT_TRUE(opens[0].ok);
    EXPECT_EQ(opens[0].commId, 7u);
    EXPECT_EQ(opens[0].name, "race room");
    EXPECT_EQ(opens[0].tag, "tag");
    EXPECT_EQ(opens[0].slot, 3);
    EXPECT_EQ(opens[0].joinWord, 0u);
    EXPECT_EQ(opens[0].port, m_peer.port());
    EXPECT_EQ(opens[0].userId, 77u);
    EXPECT_EQ(opens[0].drop, 1);
    EXPECT_EQ(opens[0].flags, 0x4000u);
    EXPECT_EQ(opens[2].protocol, 33u);  // TCP with drop travels as TCP
    // A late grant for the request that timed out finds nobody waiting; nothing breaks.
    EXPECT_EQ(server(m_id)->ChannelCount(), 5);
}

TEST_F(ThreadedChannelOpen, IdleCallbackCancelsTheWait)
{
    m_peer.setChannelAnswer(Answer::Ignore);
    VRXInitIdleCallback([](void*) { return 1; }, nullptr);
    EXPECT_EQ(open(33, 5), VRX_CLIENT_CANCELED);
    EXPECT_EQ(server(m_id)->FindChannel(5), nullptr);
}

TEST_F(ThreadedChannelOpen, ServerLostWhileWaitingEndsTheWaitAtOnce)
{
    m_peer.setChannelAnswer(Answer::Ignore);
    std::thread closer([this] {
        if (m_peer.waitForMessages(0, 0x106, 1, kBound))
            m_peer.closeConnection(0);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open(33, 5), VRX_ERR);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // far inside the 20 s wait
    closer.join();
    ASSERT_TRUE(m_events.waitFor(0x2A0, 1));
}

TEST_F(ThreadedChannelOpen, FromACallbackGivesTimeoutAtOnceAndSendsNothing)
{
    static std::atomic<int32_t> fromCallback{1};
    static std::atomic<int32_t> serverId{-1};
    fromCallback = 1;
    serverId = m_id;
    {
        auto target = server(m_id);
        std::lock_guard serverLock(target->Lock());
        target->commandCallback = [](uint32_t, uint32_t opcode, void*, uint32_t, void*) {
            if (opcode != 0x206)
                return;
            ChannelRequest request{};
            fromCallback = VRXAddCommChannelAtSlot(serverId, 33, 5, &request, 0, -1, 1);
        };
    }
    wire::Writer count;
    count.u32(0).u32(3);
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x206, count.body())));
    ASSERT_TRUE(eventually([] { return fromCallback.load() != 1; }));
    EXPECT_EQ(fromCallback.load(), VRX_TIMEOUT);
    // Another opener goes on normally, and it is the only request the server saw.
    EXPECT_EQ(open(33, 6), 6);
    EXPECT_EQ(opensReceived().size(), 1u);
}

TEST_F(ThreadedChannelOpen, UdpChannelHandshakesCarriesGameMessagesAndHeartbeats)
{
    m_peer.setChannelAnswer(Answer::Grant, 21);
    const int32_t commId = open(44, 0);
    ASSERT_EQ(commId, 21);
    auto target = server(m_id);
    auto channel = target->FindChannel(21);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->record.protocol, 44u);
    EXPECT_TRUE(channel->ownsSocket);
    const SocketHandle* udpSocket = nullptr;
    uint32_t udpPort = 0;
    {
        // Under the lock the Listener takes to forget them when the channel ends below:
        // the datagrams that end it order nothing between this thread and the Listener.
        std::lock_guard own(target->Lock());
        udpSocket = target->udpSocket.get();
        udpPort = target->udpPort;
    }
    ASSERT_NE(udpSocket, nullptr);
    EXPECT_EQ(channel->socket.get(), udpSocket);
    EXPECT_NE(udpPort, 0u);
    EXPECT_EQ(channel->record.port, udpPort);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x125, 1, kBound));
    EXPECT_EQ(udpResults().at(0), std::make_pair(21u, 1u));
    const auto opens = opensReceived();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].protocol, 44u);
    EXPECT_EQ(opens[0].port, udpPort);  // the local UDP port is announced
    // The handshake went to the granted port: a HEARTBEAT, header only.
    ASSERT_TRUE(m_peer.udp(0).waitForDatagrams(1, kBound));
    EXPECT_EQ(m_peer.udp(0).datagrams().at(0), wire::message(0x217));

    // From now on the endpoint speaks first, and answers nothing.
    m_peer.udp(0).setMode(UdpEchoPeer::Mode::Silent);
    const std::size_t heard = m_peer.udp(0).datagrams().size();
    ASSERT_TRUE(m_peer.udp(0).sendToLastSender("\x02\x17"));  // under a header: dropped
    ASSERT_TRUE(m_peer.udp(0).sendToLastSender(gameMessage(9, 21, "over udp")));
    ASSERT_TRUE(m_game.waitFor(1));
    {
        std::lock_guard guard(m_game.lock);
        EXPECT_EQ(m_game.bodies.at(0).substr(4), "over udp");
        EXPECT_EQ(wordAt(m_game.bodies.at(0), 0), 21u);
    }
    ASSERT_TRUE(m_peer.udp(0).sendToLastSender(wire::message(0x217)));
    ASSERT_TRUE(m_peer.udp(0).waitForDatagrams(heard + 1, kBound));
    EXPECT_EQ(m_peer.udp(0).datagrams().back(), wire::message(0x207));  // answered over UDP
    EXPECT_EQ(m_events.count(0x217), 0u);

    // A datagram whose header disagrees with its size ends the channel, and with it the
    // server's UDP socket; the server itself stays.
    ASSERT_TRUE(m_peer.udp(0).sendToLastSender(wire::header(0x89, 40) + "short"));
    ASSERT_TRUE(eventually([&] { return target->FindChannel(21) == nullptr; }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard own(target->Lock());
        return target->udpSocket == nullptr && target->udpPort == 0;
    }));
    EXPECT_NE(server(m_id), nullptr);
    EXPECT_EQ(m_events.count(0x2A0), 0u);
}

TEST_F(ThreadedChannelOpen, SilentUdpPathFailsClosesItsSocketAndALaterOneWorks)
{
    m_peer.udp(0).setMode(UdpEchoPeer::Mode::Silent);
    Timing().udpHandshakeRound = kSilentRound;
    const int descriptors = openDescriptors();
    EXPECT_EQ(open(44, 5), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_TRUE(m_peer.udp(0).waitForDatagrams(10, kBound));
    EXPECT_EQ(m_peer.udp(0).datagrams().size(), 10u);  // ten rounds of HEARTBEAT
    auto target = server(m_id);
    EXPECT_EQ(target->udpSocket, nullptr);
    EXPECT_EQ(target->udpPort, 0u);
    EXPECT_EQ(target->FindChannel(5), nullptr);
    EXPECT_TRUE(udpResults().empty());
    EXPECT_TRUE(eventually([&] { return openDescriptors() == descriptors; }));

    m_peer.udp(0).setMode(UdpEchoPeer::Mode::Echo);
    Timing().udpHandshakeRound = kAnsweredRound;
    EXPECT_EQ(open(44, 6), 6);
    EXPECT_NE(target->udpSocket, nullptr);
}

TEST_F(ThreadedChannelOpen, RefusedUdpPathFailsAtTheFirstAnswerAndClosesItsSocket)
{
    // A granted port where nothing listens: the system answers the first HEARTBEAT with
    // "port unreachable", which the handshake's receive reports.
    const testsupport::RefusingPort refusing(testsupport::RefusingPort::Protocol::Udp);
    ASSERT_NE(refusing.port(), 0);
    m_peer.setChannelAnswer(Answer::Grant, 0, refusing.port());
    Timing().udpHandshakeRound = 5000;
    const int descriptors = openDescriptors();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open(44, 5), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // no round ran out
    EXPECT_EQ(server(m_id)->udpSocket, nullptr);
    EXPECT_TRUE(eventually([&] { return openDescriptors() == descriptors; }));
}

TEST_F(ThreadedChannelOpen, ServerLostDuringTheHandshakeEndsItAtTheNextRound)
{
    m_peer.udp(0).setMode(UdpEchoPeer::Mode::Silent);
    Timing().udpHandshakeRound = 300;  // ten rounds: 3 s
    std::thread loggingOff([this] {
        if (m_peer.udp(0).waitForDatagrams(1, kBound))
            VRXLogOffServer(m_id);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open(55, 5), VRX_ERR);  // lost: no fallback to TCP either
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    loggingOff.join();
    EXPECT_EQ(opensReceived().size(), 1u);
}

TEST_F(ThreadedChannelOpen, SilentUdpPreferredFallsBackToTcpWithDrop)
{
    m_peer.udp(0).setMode(UdpEchoPeer::Mode::Silent);
    Timing().udpHandshakeRound = kSilentRound;
    m_request.requestedPort = 0;
    EXPECT_EQ(open(55, 5), 5);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x106, 2, kBound));
    EXPECT_EQ(udpResults(), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}}));
    const auto opens = opensReceived();
    EXPECT_EQ(opens.at(0).protocol, 55u);
    EXPECT_EQ(opens.at(1).protocol, 33u);
    EXPECT_EQ(opens.at(1).port, m_peer.port());
    // The 0x125 went out before the second request.
    const auto all = m_peer.received(0);
    std::vector<uint16_t> order;
    for (const auto& message : all)
        if (message.opcode == 0x125 || message.opcode == 0x106)
            order.push_back(message.opcode);
    EXPECT_EQ(order, (std::vector<uint16_t>{0x106, 0x125, 0x106}));
    auto channel = server(m_id)->FindChannel(5);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->record.protocol, 33u);
    EXPECT_FALSE(channel->ownsSocket);
    EXPECT_EQ(server(m_id)->udpSocket, nullptr);
    EXPECT_EQ(m_request.protocol, 66u);
}

TEST_F(ThreadedChannelOpen, SecondUdpChannelIsRefusedOrOpensAsTcp)
{
    ASSERT_EQ(open(44, 5), 5);
    const std::size_t opens = opensReceived().size();
    EXPECT_EQ(open(44, 6), VRX_ERR);
    EXPECT_EQ(opensReceived().size(), opens);  // nothing sent
    EXPECT_EQ(open(55, 7), 7);
    ASSERT_EQ(opensReceived().size(), opens + 1);
    EXPECT_EQ(opensReceived().back().protocol, 33u);
    EXPECT_EQ(udpResults().size(), 1u);  // only the first channel's
    EXPECT_FALSE(server(m_id)->FindChannel(7)->ownsSocket);
}

TEST_F(ThreadedChannelOpen, FailedListenerStartClosesTheChannelAtTheServer)
{
    Runtime::Current()->FailListenerStarts(true);
    EXPECT_EQ(open(44, 5), VRX_CONNECT_SOCKET_FAILED);
    Runtime::Current()->FailListenerStarts(false);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x105, 1, kBound));
    for (const auto& message : m_peer.received(0)) {
        if (message.opcode == 0x105) {
            wire::Reader r(message.body);
            EXPECT_EQ(r.u32(), 5u);
        }
    }
    auto target = server(m_id);
    EXPECT_EQ(target->FindChannel(5), nullptr);
    EXPECT_EQ(target->udpSocket, nullptr);
    EXPECT_EQ(target->udpPort, 0u);
    EXPECT_EQ(open(44, 6), 6);  // the next UDP channel builds a fresh socket
}

TEST_F(ThreadedChannelOpen, ClosingAUdpChannelEndsItsListenerAndFreesTheSocket)
{
    ASSERT_EQ(open(44, 5), 5);
    auto target = server(m_id);
    EXPECT_EQ(VRXCloseCommChannel(m_id, 5), VRX_OK);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard own(target->Lock());
        return target->udpSocket == nullptr;
    }));
    EXPECT_EQ(open(44, 6), 6);
    // Log-off ends the UDP Listener with the server; TearDown's detach checks every
    // thread stopped.
    EXPECT_EQ(VRXLogOffServer(m_id), VRX_OK);
    ASSERT_TRUE(waitForRegistryCount(0));
}

}  // namespace
