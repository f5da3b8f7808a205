// Every export, called with every allocation of the calling thread failing, lets no
// exception out and reports the failure. Each row runs against a library connected to the
// scripted lobby server with comm channel 5 open, so that each call gets as far as it
// would in a game. The exports that queue a message for the server are called with each
// of their allocations failing in turn, each time on a fresh connection, and either
// report the failure or get their message to the server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "VRXDll/VRXOpcodes.h"
#include "platform/Clock.h"
#include "tests/exports/ExportCheck.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/support/WorkingFolder.h"

using namespace std::chrono_literals;
using exportcheck::Row;
namespace wire = peers::wire;

namespace {

constexpr auto kBound = 10s;
constexpr uint32_t kUserId = 77;
constexpr uint32_t kCommId = 5;

// The library's log goes into the working folder.
const testsupport::WorkingFolder g_workingFolder("vrxdll-export-test");

// Attaches the library and connects it as the test's user to the peer, with comm channel 5
// opened through the request.
void Connect(peers::LobbyPeer& peer, ConnectBlock& block, ChannelRequest& request, int32_t& server)
{
    ResetTiming();
    Timing().threadStop = 5000;
    VRXDllProcessAttach();
    ASSERT_TRUE(peer.start());
    std::strcpy(block.userName, "racer");
    block.userId = kUserId;
    server = VRXConnectToServer("127.0.0.1", peer.port(), &block, nullptr, 10);
    ASSERT_GE(server, 0);
    ASSERT_TRUE(peer.waitForMessages(0, 0x100, 1, kBound));
    ASSERT_EQ(VRXAddCommChannel(server, 33, kCommId, &request, 0), static_cast<int32_t>(kCommId));
}

// Detaches the library, which sends what it queued and then logs off, and stops the peer
// once it has seen the connection close, so that its record is whole; false when it saw
// no close.
bool Disconnect(peers::LobbyPeer& peer)
{
    VRXDllProcessDetach();
    const bool closed = peer.waitForClientClosed(0, kBound);
    peer.stop();
    ResetTiming();
    return closed;
}

// What the rows call with: the test's server and records the calls may fill.
struct Connected {
    int32_t server = -1;
    uint16_t port = 0;
    ConnectBlock block{};
    ChannelRequest request{};
    UserRecord user{};
    UserRecord users[4]{};
    ServerDataBlock data{};
    char name[32]{};
    char host[64]{};
    uint32_t word = 0;
    uint32_t words[2] = {kUserId, kUserId};
    uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};
Connected g_at;

int64_t Count()
{
    int32_t count = 4;
    return VRXGetUsersOnServer(g_at.server, &count, g_at.users);
}

int64_t SetMyUserData()
{
    g_at.user.userData[0] ^= 1;  // changed data goes to the server
    return VRXSetMyUserData(g_at.server, &g_at.user);
}

int64_t Queried()
{
    uint32_t protocol = 0;
    uint32_t port = 0;
    return VRXQueryCommChannel(g_at.server, kCommId, &protocol, g_at.name, g_at.host, &port, &g_at.user);
}

const std::vector<Row>& Rows()
{
    auto& s = g_at;
    static const std::vector<Row> rows = {
        {"VRXDLL_CheckVersionString", [] { return VRXDLL_CheckVersionString("3.0.0.0"); }, false},
        // The server is connected already: its id comes back, and only a log line allocates.
        {"VRXConnectToServer", [&s] { return VRXConnectToServer("127.0.0.1", s.port, &s.block, nullptr, 10); }, false},
        {"VRXLogOffServer", [&s] { return VRXLogOffServer(s.server); }},
        {"VRXInitIdleCallback", [] { return VRXInitIdleCallback(nullptr, nullptr); }},
        {"VRXSendCommand", [&s] { return VRXSendCommand(s.server, 0, VRX_GET_USER_LIST, &s.word, 4); }},
        {"VRXCloseCommChannel", [&s] { return VRXCloseCommChannel(s.server, kCommId); }, false},  // always 0
        {"VRXAddCommChannel", [&s] { return VRXAddCommChannel(s.server, 33, 6, &s.request, 0); }},
        {"VRXAddCommChannelAtSlot", [&s] { return VRXAddCommChannelAtSlot(s.server, 33, 6, &s.request, 0, 2, 1); }},
        {"VRXQueryCommChannel", Queried},
        {"VRXGetCommChannelFlags", [&s] { return VRXGetCommChannelFlags(s.server, kCommId, &s.word); }},
        {"VRXSetCommChannelFlags", [&s] { return VRXSetCommChannelFlags(s.server, kCommId, 0x3000); }},
        {"VRXGetCommChannelData", [&s] { return VRXGetCommChannelData(s.server, &s.request); }, false},  // log only
        {"VRXSetCommChannelData", [&s] { return VRXSetCommChannelData(s.server, &s.request); }},
        {"VRXGetCommChannelCount", [&s] { return VRXGetCommChannelCount(s.server, kCommId, 0); }},
        {"VRXBootUserFromChannel", [&s] { return VRXBootUserFromChannel(s.server, kCommId, kUserId); }},
        {"VRXGetUserList", [&s] { return VRXGetUserList(s.server, kCommId); }},
        {"VRXGetUserCount", [&s] { return VRXGetUserCount(s.server); }},
        {"VRXGetUserData", [&s] { return VRXGetUserData(s.server, kUserId, &s.user); }},
        {"VRXGetUsersOnServer", Count},
        {"VRXGetMyUserData", [&s] { return VRXGetMyUserData(s.server, &s.user); }},
        {"VRXSetMyUserData", SetMyUserData},
        {"VRXGetServerData", [&s] { return VRXGetServerData(s.server, &s.data); }},
        {"VRXSetServerData", [&s] { return VRXSetServerData(s.server, &s.data); }, false},  // log only
        // 0 whatever its requests to the server came to.
        {"VRXSetServerFlags", [&s] { return VRXSetServerFlags(s.server, 0x1000); }, false},
        {"VRXGetServerInfo", [&s] { return VRXGetServerInfo(s.server, 1); }},
        {"VRXGetServerList", [&s] { return VRXGetServerList(s.server); }},
        {"VRXGetRIFFList", [&s] { return VRXGetRIFFList(s.server); }},
        {"VRXGetReadyList", [&s] { return VRXGetReadyList(s.server, kCommId); }},
        {"VRXGetSlotList", [&s] { return VRXGetSlotList(s.server, kCommId); }},
        {"VRXRequestSlotPosition", [&s] { return VRXRequestSlotPosition(s.server, kCommId, 2, 0); }},
        {"VRXFreeSlotPosition", [&s] { return VRXFreeSlotPosition(s.server, kCommId); }},
        {"VRXStartGame", [&s] { return VRXStartGame(s.server, kCommId, 1); }},
        {"VRXGetGameServersList", [&s] { return VRXGetGameServersList(s.server); }},
        {"VRXStartGameServer", [&s] { return VRXStartGameServer(s.server, kCommId); }},
        {"VRXStartGameServerOnHost", [&s] { return VRXStartGameServerOnHost(s.server, kCommId, "127.0.0.1"); }},
        {"VRXTerminateGameServer", [&s] { return VRXTerminateGameServer(s.server, 1); }},
        {"VRXRestartRoomServer", [&s] { return VRXRestartRoomServer(s.server, 1); }},
        {"VRXGetStatistics", [&s] { return VRXGetStatistics(s.server); }},
        {"VRXLocatePlayer", [&s] { return VRXLocatePlayer(s.server, kUserId); }},
        {"VRXSetHeartbeatTimeout", [&s] { return VRXSetHeartbeatTimeout(s.server, 0x1000, 30); }},
        {"VRXGetHeartbeatTimeout", [&s] { return VRXGetHeartbeatTimeout(s.server, 0x1000, &s.word); }},
        {"VRXSetTimeoutRate", [] { return VRXSetTimeoutRate(0, 0); }},
        {"VRXSendMessage", [&s] { return VRXSendMessage(s.server, kCommId, 0x83, s.words, 2, s.payload, 8); }},
        {"VRXSendLoggedMessage",
         [&s] { return VRXSendLoggedMessage(s.server, kCommId, 0x83, s.words, 2, s.payload, 8); }},
        {"VRXSendFileToPlugIn", [] { return VRXSendFileToPlugIn(g_at.server, EXPORT_VERSION_SCRIPT); }},
        {"VRXReadGameMessage", [] { return VRXReadGameMessage(); }},
        {"VRXGetCommProfile", [] { return VRXGetCommProfile(); }},
        {"VRXInitializeCommProfile", [] { return VRXInitializeCommProfile(); }},
        {"VRXGetLastCommError", [] { return VRXGetLastCommError(); }, false},
    };
    return rows;
}

bool IsFailure(int64_t status) { return status < 0; }

class ExportGuard : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        g_at = {};
        Connect(m_peer, g_at.block, g_at.request, g_at.server);
        ASSERT_FALSE(HasFatalFailure());
        g_at.port = m_peer.port();
        g_at.request.commId = kCommId;
        ASSERT_EQ(VRXGetMyUserData(g_at.server, &g_at.user), VRX_OK);
    }
    void TearDown() override { Disconnect(m_peer); }

    peers::LobbyPeer m_peer;
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

// The longest a call may take when it reports that its message could not be queued.
constexpr auto kCallBound = 1s;

// The test clock standing still while a call runs, so that a call waiting for the
// server's answer waits for the answer itself and never runs out its time limit. When
// the call has not returned within kCallBound, the clock moves past the channel reply's
// limit (ending such a wait) and says so.
class StandStill {
public:
    StandStill() : m_clock(platform::clock().systemTimeUtc(), platform::GetTickCount())
    {
        platform::setClock(&m_clock);
        m_watcher = std::thread([this] {
            std::unique_lock guard(m_lock);
            if (!m_changed.wait_for(guard, kCallBound, [this] { return m_returned; })) {
                m_moved = true;
                m_clock.advance(Timing().channelReply);
            }
        });
    }
    ~StandStill() { End(); }
    // The call returned: true when the clock had to move.
    bool End()
    {
        {
            std::lock_guard guard(m_lock);
            m_returned = true;
        }
        m_changed.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        platform::setClock(nullptr);
        return m_moved;
    }

private:
    platform::FakeClock m_clock;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_returned = false;  // guarded by m_lock
    bool m_moved = false;     // written by the watcher before it ends
    std::thread m_watcher;
};

// A message as the server reads it: opcode and body (the body may name the server's port).
struct Expected {
    uint16_t opcode;
    std::function<std::string(uint16_t port)> body;
};

// One export that queues messages for the server, and those messages in their order. What
// it returns when all of them went, if that is a failure (a refused 0x20), is never what it
// returns when one of them did not go.
struct QueuedCase {
    const char* name;
    std::function<int32_t(int32_t server)> call;
    std::vector<Expected> messages;
    int32_t sentResult = VRX_OK;
};

std::function<std::string(uint16_t)> Body(const wire::Writer& writer)
{
    return [body = writer.body()](uint16_t) { return body; };
}

const uint32_t kListed[2] = {7, 8};
// The channel request VRXAddCommChannel fills in (protocol, comm id): empty for each call.
ChannelRequest g_request{};

// OPEN_COMM_CHANNEL for comm id 6 asked for with an empty request over TCP: the channel
// at any slot (-1), joined (1), on the server's port, for the test's user, in mode 2.
std::string OpenChannel6(uint16_t port)
{
    wire::ChannelOpen channel;
    channel.commId = 6;
    channel.slot = -1;
    channel.joinWord = 1;
    channel.port = port;
    channel.protocol = 33;
    channel.userId = kUserId;
    channel.mode = 2;
    channel.channelByte = 1;
    return wire::channelRecord(channel);
}

void PrintTo(const QueuedCase& c, std::ostream* out) { *out << c.name; }

std::vector<QueuedCase> QueuedCases()
{
    using W = wire::Writer;
    return {
        {"VRXSendCommand", [](int32_t s) { return VRXSendCommand(s, 0, VRX_GET_USER_LIST, &kCommId, 4); },
         {{0x101, Body(W().u32(kCommId))}}},
        {"VRXSendMessage", [](int32_t s) { return VRXSendMessage(s, kCommId, 0x83, kListed, 2, "x", 1); },
         {{0x8F, Body(W().u32(kUserId).u32(kCommId).u32(2).u32(7).u32(8).bytes("x"))}}},
        {"VRXAddCommChannel", [](int32_t s) { return VRXAddCommChannel(s, 33, 6, &(g_request = {}), 0); },
         {{0x106, OpenChannel6}}},
        {"VRXGetUserList", [](int32_t s) { return VRXGetUserList(s, kCommId); }, {{0x101, Body(W().u32(kCommId))}}},
        {"VRXGetServerInfo", [](int32_t s) { return VRXGetServerInfo(s, 9); }, {{0x10C, Body(W().u32(9))}}},
        {"VRXGetServerList", [](int32_t s) { return VRXGetServerList(s); }, {{0x10F, Body(W())}}},
        {"VRXGetRIFFList", [](int32_t s) { return VRXGetRIFFList(s); }, {{0x302, Body(W())}}},
        {"VRXGetReadyList", [](int32_t s) { return VRXGetReadyList(s, kCommId); }, {{0x10E, Body(W().u32(kCommId))}}},
        {"VRXGetSlotList", [](int32_t s) { return VRXGetSlotList(s, kCommId); }, {{0x123, Body(W().u32(kCommId))}}},
        {"VRXRequestSlotPosition", [](int32_t s) { return VRXRequestSlotPosition(s, kCommId, 2, 6); },
         {{0x122, Body(W().u32(kCommId).u32(2).u32(6).u16(1))}}},
        {"VRXFreeSlotPosition", [](int32_t s) { return VRXFreeSlotPosition(s, kCommId); },
         {{0x122, Body(W().u32(kCommId).u32(0).u32(0).u16(0))}}},
        {"VRXStartGame", [](int32_t s) { return VRXStartGame(s, kCommId, 1); },
         {{0x108, Body(W().u32(kCommId).u16(1))}}},
        {"VRXGetGameServersList", [](int32_t s) { return VRXGetGameServersList(s); }, {{0x309, Body(W())}}},
        {"VRXStartGameServerOnHost", [](int32_t s) { return VRXStartGameServerOnHost(s, kCommId, "127.0.0.1"); },
         {{0x10A, Body(W().u32(kCommId).text("127.0.0.1"))}}},
        {"VRXTerminateGameServer", [](int32_t s) { return VRXTerminateGameServer(s, 3); },
         {{0x11D, Body(W().u32(3))}}},
        {"VRXRestartRoomServer", [](int32_t s) { return VRXRestartRoomServer(s, 2); }, {{0x30A, Body(W().u32(2))}}},
        {"VRXGetStatistics", [](int32_t s) { return VRXGetStatistics(s); }, {{0x30B, Body(W())}}},
        {"VRXLocatePlayer", [](int32_t s) { return VRXLocatePlayer(s, 55); }, {{0x118, Body(W().u32(55))}}},
        // The rate goes to the server, then the flags.
        {"VRXSetCommChannelFlags", [](int32_t s) { return VRXSetCommChannelFlags(s, kCommId, 0x3000); },
         {{0x110, Body(W().u32(kCommId).u32(0).u32(0x3000))}, {0x10D, Body(W().u32(kCommId).u32(0x3000))}}},
        // The same with 0x20, refused on the channel, which is granted only conditionally.
        {"VRXSetCommChannelFlags_Refusing", [](int32_t s) { return VRXSetCommChannelFlags(s, kCommId, 0x3020); },
         {{0x110, Body(W().u32(kCommId).u32(0).u32(0x3020))}, {0x10D, Body(W().u32(kCommId).u32(0x3020))}},
         VRX_ACCESS_DENIED},
    };
}

// A fresh library and peer for each call, in the state the table's rows start from.
class MemoryRunningOut : public ::testing::Test {
protected:
    void Open()
    {
        m_peer.emplace();
        m_peer->setChannelAnswer(peers::LobbyPeer::ChannelAnswer::ConditionalGrant);
        ConnectBlock block{};
        ChannelRequest request{};
        Connect(*m_peer, block, request, m_server);
    }
    // Closes, and returns the messages the server read between the opening (LOGIN, then
    // OPEN_COMM_CHANNEL of comm id 5) and the log-off (LOG_OFF_SERVER).
    std::vector<peers::LobbyPeer::Received> CloseAndRead()
    {
        EXPECT_TRUE(Disconnect(*m_peer));
        const std::vector<peers::LobbyPeer::Received> read = m_peer->received(0);
        m_peer.reset();
        EXPECT_GE(read.size(), 2u);
        if (read.size() < 2)
            return {};
        EXPECT_EQ(read[0].opcode, 0x100);
        EXPECT_EQ(read[1].opcode, 0x106);
        std::vector<peers::LobbyPeer::Received> between;
        for (auto message = read.begin() + 2; message != read.end() && message->opcode != 0x104; ++message)
            between.push_back(*message);
        return between;
    }
    void Close()
    {
        if (m_peer)
            Disconnect(*m_peer);
        m_peer.reset();
    }
    void TearDown() override { Close(); }

    std::optional<peers::LobbyPeer> m_peer;
    int32_t m_server = -1;
};

class QueuingExport : public MemoryRunningOut, public ::testing::WithParamInterface<QueuedCase> {};

// For every allocation that fails (that one and every one after it), the server reads the
// export's messages in their order, whole and only them, up to the first that could not be
// queued; when one could not, the export reports the failure and returns at once, never
// waiting for an answer to it. An export of several messages is also called with each
// allocation failing alone: the server then reads some of them in their order, and when
// one is missing the export reports it all the same.
TEST_P(QueuingExport, ReportsTheFailureOrTheServerReadsItsMessage)
{
    const QueuedCase& c = GetParam();
    std::vector<exportcheck::Failing> ways = {exportcheck::Failing::FromThereOn};
    if (c.messages.size() > 1)
        ways.push_back(exportcheck::Failing::ThatOneOnly);
    for (const exportcheck::Failing failing : ways) {
        const bool alone = failing == exportcheck::Failing::ThatOneOnly;
        std::optional<StandStill> clock;
        std::chrono::steady_clock::duration took{};
        int32_t result = 0;
        exportcheck::ForEachFailingAllocation(
            c.name,
            [&] {
                const auto start = std::chrono::steady_clock::now();
                result = c.call(m_server);
                took = std::chrono::steady_clock::now() - start;
                return int64_t{result};
            },
            [&](std::size_t allowed, const exportcheck::Outcome& outcome) {
                SCOPED_TRACE("allocation " + std::to_string(allowed) + (alone ? " failing alone" : " and on failing"));
                const bool clockMoved = clock->End();
                EXPECT_FALSE(outcome.escaped) << outcome.exception;
                const uint16_t port = m_peer->port();
                const auto read = CloseAndRead();
                clock.reset();
                EXPECT_LE(read.size(), c.messages.size()) << "returned " << result;
                // Each message read is the next of the export's own that it matches; from a
                // failing allocation on, none is skipped.
                size_t expected = 0;
                for (size_t i = 0; i < read.size(); ++i) {
                    while (alone && expected < c.messages.size() &&
                           (read[i].opcode != c.messages[expected].opcode ||
                            read[i].body != c.messages[expected].body(port)))
                        ++expected;
                    if (expected >= c.messages.size()) {
                        ADD_FAILURE() << "message " << i << " (0x" << std::hex << read[i].opcode << std::dec
                                      << ") is none of the export's, or out of order";
                        break;
                    }
                    EXPECT_EQ(read[i].opcode, c.messages[expected].opcode) << "message " << i;
                    EXPECT_EQ(read[i].body, c.messages[expected].body(port)) << "message " << i;
                    ++expected;
                }
                if (read.size() < c.messages.size()) {
                    EXPECT_TRUE(result < 0 && result != c.sentResult) << "returned " << result;
                    EXPECT_LT(took, kCallBound) << "returned " << result << " after waiting";
                    EXPECT_FALSE(clockMoved) << "returned " << result << " only once its wait timed out";
                }
                return !HasFailure();
            },
            [&] {
                Open();
                clock.emplace();
            },
            failing);
    }
}

INSTANTIATE_TEST_SUITE_P(MessageForTheServer, QueuingExport, ::testing::ValuesIn(QueuedCases()),
                         exportcheck::RowName());

// Logging every server off (detach, or a server's forced log-off) with memory running out
// takes no server out of the registry that it does not log off.
TEST_F(MemoryRunningOut, DisconnectAllLeavesEveryServerRegisteredOrLoggingOff)
{
    std::shared_ptr<cServerData> server;
    exportcheck::ForEachFailingAllocation(
        "DisconnectAll",
        [] {
            DisconnectAll(*Runtime::Current());
            return int64_t{0};
        },
        [&](std::size_t allowed, const exportcheck::Outcome&) {
            EXPECT_TRUE(Runtime::Current()->Registry().FindServer(m_server) == server || server->loggingOff.load())
                << "allocation " << allowed << " and on failing";
            server.reset();
            Close();
            return !HasFailure();
        },
        [&] {
            Open();
            server = Runtime::Current()->Registry().FindServer(m_server);
            ASSERT_NE(server, nullptr);
        });
}

}  // namespace
