// The communicate object, the exports' common rules and the lobby connection, on the
// fake system library.
#include <cstring>

#include "ClintFixture.h"
#include "VRXClient2/Binder/DLLBinder.h"

namespace clinttest {
namespace {

using Lifecycle = ClintFixture;

// While the fixture's object exists, a second InitCommunicate is refused. ExitCommunicate succeeds
// once, a second call fails, and Init then succeeds again.
TEST_F(Lifecycle, SecondInitIsRefusedAndExitInitStartsAfresh)
{
    EXPECT_EQ(InitCommunicate(), VRX_ALREADY_INITIALIZED);
    EXPECT_EQ(ExitCommunicate(), 0);
    EXPECT_EQ(ExitCommunicate(), VRX_SUBSYSTEM_FAILURE);
    EXPECT_EQ(InitCommunicate(), 0);
    // The blocks were cleared: connecting needs them again.
    EXPECT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0), VRXC_NO_CALLBACKS_INITIALIZED);
    // Init writes the start line to the log.
    EXPECT_NE(logText().find("Start VRXClient Log"), std::string::npos);
}

// Each side's lists start at that side's "not connected" id, never at server 0 (the
// system library's first server, the lobby).
TEST_F(Lifecycle, ListsStartAtTheirSidesNotConnectedIds)
{
    const auto communicate = object();
    // Before any connection, the room channel list holds -6 and the lobby list holds -75, the
    // codes WriteErrorString names VRX_NOT_CONNECTED and VRX_LOBBY_NOT_CONNECTED.
    EXPECT_EQ(communicate->mRoomInfo.ChannelObject.ServerId(), -6);
    EXPECT_EQ(communicate->mLobbyInfo.ChannelObject.ServerId(), -75);
    EXPECT_EQ(communicate->mRoomInfo.UserObject.CommId(), -65);
    EXPECT_EQ(communicate->mLobbyInfo.ChannelObject.GetCurrentCommId(), -65);
    FakeSys_SetResult("VRXConnectToServer", 0);
    ASSERT_EQ(connect(), 0);
    // With only the lobby connected, both room updates report not connected without calling the
    // system library. The RIFF-list count is unchanged and no user list is fetched.
    const int lists = FakeSys_CallCount("VRXGetRIFFList");
    EXPECT_EQ(UpdateRoomList(), VRX_NOT_CONNECTED);
    EXPECT_EQ(UpdateRoomUserList(), VRX_NOT_CONNECTED);
    EXPECT_EQ(FakeSys_CallCount("VRXGetRIFFList"), lists);
    EXPECT_EQ(FakeSys_CallCount("VRXGetUserList"), 0);
}

TEST_F(Lifecycle, WithoutTheSystemLibraryTheObjectStillExists)
{
    ASSERT_EQ(ExitCommunicate(), 0);
    // With the library path pointing nowhere, Init still succeeds and logs the load error. The
    // login client then reads as not loaded, and a connect with every block registered fails as a
    // subsystem failure.
    configureLibraries("/nonexistent/VRXDLL.so");
    ASSERT_EQ(InitCommunicate(), 0);
    EXPECT_NE(logText().find("Error loading VRXDLL.DLL"), std::string::npos);
    EXPECT_EQ(IsDLLTypeLoaded(DLLTYPE_LOGINCLIENT), 0);
    game.registerAll();
    EXPECT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0), VRX_SUBSYSTEM_FAILURE);
}

TEST_F(Lifecycle, VerboseLevelFromTheRegistryHoldsBackLowerReports)
{
    ASSERT_EQ(ExitCommunicate(), 0);
    // VERBOSE_LEVEL is read when Init runs, so removing it afterwards leaves the level at 3.
    setSystemValue("VERBOSE_LEVEL", "3");
    ASSERT_EQ(InitCommunicate(), 0);
    removeSystemValue("VERBOSE_LEVEL");
    game.registerAll();
    EXPECT_EQ(object()->VerboseLevel(), 3);
    // A report below the verbose level only goes to the log; a report at the level also reaches
    // the game's chat.
    object()->Report("c", "u", 1, 2, "level two");
    EXPECT_TRUE(game.chat().empty());
    EXPECT_NE(logText().find("level two"), std::string::npos);
    object()->Report("c", "u", 1, 3, "level three");
    EXPECT_EQ(game.chat().size(), 1u);
}

// Every export that needs the object, called without it and without blocks.
TEST_F(Lifecycle, ExportsWithoutTheObjectOrTheBlocks)
{
    // Making the object clears the blocks; they stay cleared when it goes.
    ASSERT_EQ(ExitCommunicate(), 0);
    ASSERT_EQ(InitCommunicate(), 0);
    ASSERT_EQ(ExitCommunicate(), 0);
    char buffer[64];
    UserRecord record{};
    const uint8_t data[256] = {};
    const uint32_t ids[] = {5, 0};
    RoomDescription room{};
    struct Row {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // Without the object almost every export returns -75. The three partial-name searches return
    // -81, and ExitCommunicate returns -58.
    const Row rows[] = {
        {"ConnectToLobbyServer", [] { return ConnectToLobbyServer("a", 1, nullptr, 0, nullptr, 0); }, -75},
        {"DisconnectFromLobbyServer", [] { return DisconnectFromLobbyServer(); }, -75},
        {"SetLobbyServerSleep", [] { return SetLobbyServerSleep(1); }, -75},
        {"GetLobbyUserInformation", [&] { return GetLobbyUserInformation(1, &record); }, -75},
        {"SetLobbyUserInformation", [&] { return SetLobbyUserInformation(data); }, -75},
        {"GetLobbyUserCount", [] { return GetLobbyUserCount(); }, -75},
        {"UpdateRoomUserList", [] { return UpdateRoomUserList(); }, -75},
        {"GetRoomUserCount", [] { return GetRoomUserCount(); }, -75},
        {"GetRoomServerUserCount", [] { return GetRoomServerUserCount(); }, -75},
        {"GetUserListFromPartialName", [] { return GetUserListFromPartialName("a"); }, -81},
        {"ChangeUserInformation", [&] { return ChangeUserInformation(data); }, -75},
        {"BootUserFromRoom", [] { return BootUserFromRoom(2); }, -75},
        {"UpdateLobbyList", [] { return UpdateLobbyList(); }, -75},
        {"UpdateRoomList", [] { return UpdateRoomList(); }, -75},
        {"GetRoomUpdate", [] { return GetRoomUpdate("a"); }, -75},
        {"FindLobbyCommID", [] { return FindLobbyCommID("a", 0); }, -75},
        {"GetFirstLobby", [&] { return GetFirstLobby(buffer); }, -75},
        {"GetLobbyListFromPartialName", [] { return GetLobbyListFromPartialName("a"); }, -81},
        {"GetRoomListFromPartialName", [] { return GetRoomListFromPartialName("a"); }, -81},
        {"SetAnalyzeConnectionRange", [] { return SetAnalyzeConnectionRange(1, 2, 3, 4, 5, 6); }, -75},
        {"RequestPingUpdate", [] { return RequestPingUpdate(1, 2); }, -75},
        {"StartGameServer", [] { return StartGameServer(1); }, -75},
        {"StartSinglePlayerGame", [] { return StartSinglePlayerGame(); }, -75},
        {"ConnectToRoomServer", [] { return ConnectToRoomServer("a", ""); }, -75},
        {"DisconnectFromRoomServer", [] { return DisconnectFromRoomServer(); }, -75},
        {"SetRoomServerSleep", [] { return SetRoomServerSleep(1); }, -75},
        {"ChangeToRoom", [] { return ChangeToRoom("a", ""); }, -75},
        {"ChangeToRoomAtSlot", [] { return ChangeToRoomAtSlot("a", "", -1, 0); }, -75},
        {"ChangeToCreatedRoom", [&] { return ChangeToCreatedRoom(&room); }, -75},
        {"ChangeToCreatedRoomAtSlot", [&] { return ChangeToCreatedRoomAtSlot(&room, -1, 0); }, -75},
        {"ConnectToRoomLobby", [] { return ConnectToRoomLobby(); }, -75},
        {"LeaveRoom", [] { return LeaveRoom(); }, -75},
        {"ChangeRoomInformation", [&] { return ChangeRoomInformation("a", data); }, -75},
        {"RoomRequestSlot", [] { return RoomRequestSlot(1, 0); }, -75},
        {"RoomFreeSlot", [] { return RoomFreeSlot(); }, -75},
        {"UpdateRoomSlotList", [] { return UpdateRoomSlotList(); }, -75},
        {"RoomReadyPlayer", [] { return RoomReadyPlayer(1); }, -75},
        {"GetGameServerInfo", [] { return GetGameServerInfo("a"); }, -75},
        {"KickUserOutOfRoom", [] { return KickUserOutOfRoom(2); }, -75},
        {"KickUserOutOfSystem", [] { return KickUserOutOfSystem(2); }, -75},
        {"SendSystemMessageToRoom", [] { return SendSystemMessageToRoom("x", 1); }, -75},
        {"SendChatToAllUsersLoggedIn", [] { return SendChatToAllUsersLoggedIn("x", 1); }, -75},
        {"SendChatToLobby", [] { return SendChatToLobby("x", 1); }, -75},
        {"SendChatToRoom", [] { return SendChatToRoom("x", 1); }, -75},
        {"SendChatToUserInRoom", [] { return SendChatToUserInRoom(2, "x", 1); }, -75},
        {"SendChatToUsersInRoom", [&] { return SendChatToUsersInRoom(ids, "x", 1); }, -75},
        {"SendChatToBuddy", [] { return SendChatToBuddy(2, "x", 1); }, -75},
        {"SendLoggedChatToAllUsersLoggedIn", [] { return SendLoggedChatToAllUsersLoggedIn("x", 1); }, -75},
        {"SendLoggedChatToLobby", [] { return SendLoggedChatToLobby("x", 1); }, -75},
        {"SendLoggedChatToRoom", [] { return SendLoggedChatToRoom("x", 1); }, -75},
        {"SendLoggedChatToUserInRoom", [] { return SendLoggedChatToUserInRoom(2, "x", 1); }, -75},
        {"SendLoggedChatToUsersInRoom", [&] { return SendLoggedChatToUsersInRoom(ids, "x", 1); }, -75},
        {"SendLoggedChatToBuddy", [] { return SendLoggedChatToBuddy(2, "x", 1); }, -75},
        {"ExitCommunicate", [] { return ExitCommunicate(); }, -58},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.call(), row.expected) << row.name;
    // With no object the current room name is null. SetLobbyMode still works and returns the mode
    // it was given.
    EXPECT_EQ(GetCurrentRoomName(), nullptr);
    EXPECT_EQ(SetLobbyMode(0), 0);
    EXPECT_EQ(SetLobbyMode(2), 2);
    SetVerboseMode(3);  // nothing to do without the object

    // With the object, connecting tests the blocks: chat and list alone are not enough,
    // and nothing is logged for it.
    ASSERT_EQ(InitCommunicate(), 0);
    game.registerBlocks(true, true, false, false);
    const std::string before = logText();
    EXPECT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0), VRXC_NO_CALLBACKS_INITIALIZED);
    EXPECT_EQ(ConnectToRoomServer("a", ""), VRXC_NO_CALLBACKS_INITIALIZED);
    // The whole log is compared, so the refused connects added nothing to it.
    EXPECT_EQ(logText(), before);
    // With the blocks: the room server needs the lobby; single play needs its settings.
    game.registerAll();
    // With every block registered, the room server is refused because the lobby is not connected,
    // and single play is refused because its registry settings are missing.
    EXPECT_EQ(ConnectToRoomServer("a", ""), VRX_LOBBY_NOT_CONNECTED);
    EXPECT_EQ(StartSinglePlayerGame(), VRX_REGISTRY_NOT_FOUND);
}

using LobbyConnection = ClintFixture;

TEST_F(LobbyConnection, LogsInAndHandsTheChannelsToTheGame)
{
    // The fake library reports its own user id, 4242, which replaces the 7 passed to connect.
    FakeSys_SetOwnUserId(4242);
    ASSERT_EQ(connect(), 0);
    // With no host or port given, the connect goes to localhost on port 8888.
    EXPECT_EQ(lastCall("VRXConnectToServer"), "localhost,8888,10");
    ConnectBlock block{};
    ASSERT_EQ(FakeSys_LastRecord("VRXConnectToServer", &block, sizeof block), static_cast<int32_t>(sizeof block));
    EXPECT_STREQ(block.userName, "ann");
    EXPECT_EQ(block.userId, 7u);
    // The control channel is never passed, "LOBBY" is hidden in lobby mode 2.
    const auto channels = game.lobbyChannels();
    // The game gets two channels: Alpha, marked first of the list, then Beta.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_STREQ(channels[0].record.entry.name, "Alpha");
    EXPECT_EQ(channels[0].record.firstOfList, 1u);
    EXPECT_STREQ(channels[1].record.entry.name, "Beta");
    EXPECT_EQ(channels[1].record.firstOfList, 0u);
    char first[33];
    // GetFirstLobby still names "LOBBY" even though that channel was not handed to the game.
    ASSERT_EQ(GetFirstLobby(first), 0);
    EXPECT_STREQ(first, "LOBBY");
    EXPECT_EQ(FindLobbyCommID("Beta", 0), 3);
    // The own id is the server's.
    EXPECT_EQ(object()->mLobbyInfo.identity.userId, 4242u);
    // After connecting, the fake library holds an idle callback.
    EXPECT_NE(FakeSys_IdleCallback(), nullptr);  // the game's idle slot, for the system library's own waits
}

TEST_F(LobbyConnection, HostAndPortChoice)
{
    struct Row {
        const char* host;
        uint32_t port;
        const char* registryHost;
        const char* registryPort;
        const char* expected;
    };
    // Without a registry host, the argument host or localhost is used, the argument port is kept,
    // 0 becomes 8888, and a registry port is ignored. Once a registry host applies, even over an
    // empty argument host, the argument port is dropped and the registry port is used, with 8888
    // when it is absent or 0.
    const Row rows[] = {
        {nullptr, 0, nullptr, nullptr, "localhost,8888,10"},
        {nullptr, 7000, nullptr, nullptr, "localhost,7000,10"},
        {"lobby.example", 0, nullptr, "9999", "lobby.example,8888,10"},
        {nullptr, 7000, "10.1.2.3", "0", "10.1.2.3,8888,10"},
        {nullptr, 7000, "10.1.2.3", "6000", "10.1.2.3,6000,10"},
        {"", 0, "10.1.2.3", nullptr, "10.1.2.3,8888,10"},
    };
    for (const Row& row : rows) {
        row.registryHost ? setSystemValue("LobbyServerIP", row.registryHost) : removeSystemValue("LobbyServerIP");
        row.registryPort ? setSystemValue("LobbyServerPort", row.registryPort) : removeSystemValue("LobbyServerPort");
        const std::string list = riffList({riff("CTRL", 0), riff("Alpha", 2)});
        // Connecting waits for the channel list, so every row queues a list for the fake library
        // to send, and each row disconnects so the next connect starts fresh.
        FakeSys_OnCall("VRXGetRIFFList", kGetRiffList, list.data(), static_cast<uint32_t>(list.size()),
                       kFakeSysFromThread);
        EXPECT_EQ(ConnectToLobbyServer("ann", 7, row.host, row.port, nullptr, 0), 0);
        EXPECT_EQ(lastCall("VRXConnectToServer"), row.expected) << (row.host ? row.host : "(null)");
        EXPECT_EQ(DisconnectFromLobbyServer(), 0);
    }
    removeSystemValue("LobbyServerIP");
    removeSystemValue("LobbyServerPort");
}

TEST_F(LobbyConnection, IdentityTakesThirtyOneCharactersAndSixtyFourDataBytes)
{
    uint8_t data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    const std::string longName(40, 'n');
    const std::string list = riffList({riff("CTRL", 0), riff("Alpha", 2)});
    FakeSys_OnCall("VRXGetRIFFList", kGetRiffList, list.data(), static_cast<uint32_t>(list.size()), kFakeSysFromThread);
    // A 40-character name is sent cut to 31 characters, and only the first 64 of the 100 data
    // bytes go out.
    ASSERT_EQ(ConnectToLobbyServer(longName.c_str(), 7, nullptr, 0, data, 100), 0);
    ConnectBlock block{};
    FakeSys_LastRecord("VRXConnectToServer", &block, sizeof block);
    EXPECT_EQ(std::string(block.userName), std::string(31, 'n'));
    EXPECT_EQ(0, std::memcmp(block.userData, data, 64));
    ASSERT_EQ(DisconnectFromLobbyServer(), 0);
    // A data length of 0 sends 64 zero bytes even though the pointer is not null.
    ASSERT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, data, 0), 0);
    FakeSys_LastRecord("VRXConnectToServer", &block, sizeof block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.userData), 64), std::string(64, '\0'));
}

TEST_F(LobbyConnection, RefusedConnectsKeepTheCodeAndCleanUpNextTime)
{
    struct Row {
        int32_t code;
        const char* text;
    };
    // Every refused code comes back from the connect, is kept by GetLastVRXError and logs its own
    // text; -1 and -28 share one text.
    const Row rows[] = {
        {-3, "Lobby Server reports that your account is already in use."},
        {-4, "Lobby Server is full, please try again later."},
        {-30, "System out of memory"},
        {-1, "Communications problems while trying to Connect"},
        {-28, "Communications problems while trying to Connect"},
        {-34, "Your VRX System is running an incompatable version, can not log-in"},
        {-2, "Lobby Server failed to respond, The system must be down."},
    };
    for (const Row& row : rows) {
        FakeSys_SetResult("VRXConnectToServer", row.code);
        EXPECT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0), row.code);
        EXPECT_EQ(GetLastVRXError(), row.code);
        EXPECT_NE(logText().find(row.text), std::string::npos) << row.code;
    }
    FakeSys_ClearResult("VRXConnectToServer");
    // The failed connects were never disconnected, so the next good connect logs the cleanup line.
    ASSERT_EQ(connect(), 0);
    EXPECT_NE(logText().find("Cleanup for user not calling DisconnectFromLobbyServer"), std::string::npos);
}

TEST_F(LobbyConnection, FailureAfterLoginLogsOffAndLeavesNoStaleId)
{
    // A failure after login returns that code, logs off so no server remains, and puts the lobby
    // id back to not connected.
    FakeSys_SetResult("VRXGetUserCount", -6);
    EXPECT_EQ(connect(), -6);
    EXPECT_EQ(FakeSys_ServerCount(), 0);
    EXPECT_EQ(object()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
    FakeSys_ClearResult("VRXGetUserCount");
    FakeSys_ClearReactions("VRXGetRIFFList");
    // No list: the fetch times out on the fake clock after 60 s.
    EXPECT_EQ(ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0), VRX_TIME_OUT_EXCEEDED);
    EXPECT_EQ(FakeSys_ServerCount(), 0);
    EXPECT_EQ(object()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
    // No stale lobby id is left, so chat to everyone reports not connected.
    EXPECT_EQ(SendChatToAllUsersLoggedIn("hi", 2), VRX_NOT_CONNECTED);
}

TEST_F(LobbyConnection, HeartbeatsOffSetsBothTimeouts)
{
    setSystemValue("Heartbeats", "off");
    ASSERT_EQ(connect(), 0);
    removeSystemValue("Heartbeats");
    // With heartbeats off, the heartbeat timeout is set twice and the marker is logged.
    EXPECT_EQ(FakeSys_CallCount("VRXSetHeartbeatTimeout"), 2);
    EXPECT_NE(logText().find("***Heartbeat OFF***"), std::string::npos);
}

TEST_F(LobbyConnection, SleepAndWake)
{
    ASSERT_EQ(connect(), 0);
    game.clear();
    // Going to sleep hands the game nothing. Waking fetches the list again and hands over the same
    // two channels.
    EXPECT_EQ(SetLobbyServerSleep(1), 0);
    EXPECT_TRUE(game.lobbyChannels().empty());
    EXPECT_EQ(SetLobbyServerSleep(0), 0);
    EXPECT_EQ(game.lobbyChannels().size(), 2u);
    // A wake whose list never comes reports the failure and logs off.
    FakeSys_ClearReactions("VRXGetRIFFList");
    EXPECT_EQ(SetLobbyServerSleep(0), VRX_TIME_OUT_EXCEEDED);
    EXPECT_EQ(object()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
}

TEST_F(LobbyConnection, DisconnectLogsOffOnceAndNothingArrivesAfterwards)
{
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(DisconnectFromLobbyServer(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), 1);
    // A second disconnect returns 0 without logging off again, and chat arriving after the
    // disconnect never reaches the game.
    EXPECT_EQ(DisconnectFromLobbyServer(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), 1);
    game.clear();
    deliverChat(9, 0, 0x89, "late");
    EXPECT_TRUE(game.chat().empty());
}

TEST_F(LobbyConnection, LobbyUserRecordOperations)
{
    ASSERT_EQ(connect(), 0);
    UserRecord record{};
    EXPECT_EQ(GetLobbyUserInformation(99, &record), VRX_USER_NOT_FOUND);
    const UserRecord bob = user(12, "bob");
    FakeSys_SetUser(1, &bob);
    EXPECT_EQ(GetLobbyUserInformation(12, &record), 0);
    EXPECT_STREQ(record.userName, "bob");
    FakeSys_SetResult("VRXGetUserData", -6);
    // When the user-data fetch fails with -6, the call reports VRX_SUBSYSTEM_FAILURE instead of
    // passing -6 on.
    EXPECT_EQ(GetLobbyUserInformation(12, &record), VRX_SUBSYSTEM_FAILURE);
    uint8_t data[64];
    std::memset(data, 0x5A, sizeof data);
    EXPECT_EQ(SetLobbyUserInformation(data), 0);
    UserRecord sent{};
    FakeSys_LastRecord("VRXSetMyUserData", &sent, sizeof sent);
    // All 64 data bytes are sent, up to index 63.
    EXPECT_EQ(sent.userData[63], 0x5A);
    ASSERT_EQ(DisconnectFromLobbyServer(), 0);
    EXPECT_EQ(SetLobbyUserInformation(data), VRX_NOT_CONNECTED);
    EXPECT_EQ(lastCall("VRXGetMyUserData"), "-75");
}

TEST_F(LobbyConnection, AnalyzerSettings)
{
    const AnalyzerSettings start = object()->Analyzer();
    EXPECT_EQ(start.words[1], 100);
    EXPECT_EQ(start.words[16], 14400);
    // A first argument of 4 is refused. Accepted values are stored in word 17 and the second
    // argument in word 18.
    EXPECT_EQ(RequestPingUpdate(4, 1), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(RequestPingUpdate(0, 9), 0);
    EXPECT_EQ(object()->Analyzer().words[17], 0);
    EXPECT_EQ(RequestPingUpdate(3, 500), 0);
    EXPECT_EQ(object()->Analyzer().words[17], 3);
    EXPECT_EQ(object()->Analyzer().words[18], 500);
    EXPECT_EQ(SetAnalyzeConnectionRange(1, 2, 3, 4, 5, 6), 0);
    // The sixth argument of SetAnalyzeConnectionRange lands in word 5.
    EXPECT_EQ(object()->Analyzer().words[5], 6);
}

}  // namespace
}  // namespace clinttest
