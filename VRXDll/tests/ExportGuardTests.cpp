// Every export, called with every allocation of the calling thread failing, lets no
// exception out and reports the failure. Each row runs against a library connected to the
// scripted lobby server with comm channel 5 open, so that each call gets as far as it
// would in a game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "VRXDll/VRXOpcodes.h"
#include "tests/exports/ExportCheck.h"
#include "tests/peers/sockets/LobbyPeer.h"

using namespace std::chrono_literals;
using exportcheck::Row;

namespace {

constexpr auto kBound = 10s;
constexpr uint32_t kUserId = 77;
constexpr uint32_t kCommId = 5;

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
        ResetTiming();
        Timing().threadStop = 5000;
        VRXDllProcessAttach();
        ASSERT_TRUE(m_peer.start());
        g_at = {};
        g_at.port = m_peer.port();
        std::strcpy(g_at.block.userName, "racer");
        g_at.block.userId = kUserId;
        g_at.server = VRXConnectToServer("127.0.0.1", m_peer.port(), &g_at.block, nullptr, 10);
        ASSERT_GE(g_at.server, 0);
        ASSERT_TRUE(m_peer.waitForMessages(0, 0x100, 1, kBound));
        ASSERT_EQ(VRXAddCommChannel(g_at.server, 33, kCommId, &g_at.request, 0), static_cast<int32_t>(kCommId));
        g_at.request.commId = kCommId;
        ASSERT_EQ(VRXGetMyUserData(g_at.server, &g_at.user), VRX_OK);
    }
    void TearDown() override
    {
        VRXDllProcessDetach();
        m_peer.stop();
        ResetTiming();
    }

    peers::LobbyPeer m_peer;
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
