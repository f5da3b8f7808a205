// Every export of the lobby client library, called with every allocation of the calling
// thread failing, lets no exception out and reports the failure. Each row runs on a
// communicate object connected to the lobby through the scripted system library.
#include <gtest/gtest.h>

#include "ClintFixture.h"
#include "VRXClient2/include/VRXClint.h"
#include "tests/exports/ExportCheck.h"

using exportcheck::Row;

namespace {

// Inputs and output buffers for the rows below. userIds holds user ids 7 and 8, which other rows
// also use, followed by a 0.
struct Connected {
    UserRecord user{};
    RoomDescription room{};
    uint8_t userData[64]{};
    uint8_t channelData[256]{};
    char text[256]{};
    uint32_t userIds[3] = {7, 8, 0};
};
// The single instance every row reaches through s. ExportGuard::SetUp assigns {} to it before each
// test, which zeroes the buffers and, through the member initializers, puts userIds back to 7, 8,
// 0.
Connected g_at;

// Built once as a function-local static, so the parameterised suite and the coverage test read the
// same table. Each row pairs an export's name with a call to it on fixed arguments.
const std::vector<Row>& Rows()
{
    auto& s = g_at;
    static const std::vector<Row> rows = {
        {"SetVerboseMode",
         [] {
             // The lambda answers 0 itself after the call, as the Register rows below do, so the
             // row's result says only that the call came back.
             SetVerboseMode(1);
             return 0;
         },
         false},
        {"SetLobbyMode", [] { return SetLobbyMode(2); }, false},
        {"GetLastVRXError", [] { return GetLastVRXError(); }, false},
        {"GetErrorString", [&s] { return GetErrorString(-6, s.text, sizeof s.text); }, false},
        {"ConnectToLobbyServer", [] { return ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0); }},
        {"DisconnectFromLobbyServer", [] { return DisconnectFromLobbyServer(); }},
        {"ChangeUserInformation", [&s] { return ChangeUserInformation(s.userData); }},
        {"GetLobbyUserInformation", [&s] { return GetLobbyUserInformation(7, &s.user); }},
        {"SetLobbyUserInformation", [&s] { return SetLobbyUserInformation(s.userData); }},
        {"RequestPingUpdate", [] { return RequestPingUpdate(1, 1); }},
        {"FindLobbyCommID", [] { return FindLobbyCommID("Alpha", 0); }},
        {"ConnectToRoomServer", [] { return ConnectToRoomServer("Alpha", ""); }},
        {"SetRoomServerSleep", [] { return SetRoomServerSleep(1); }},
        {"SetLobbyServerSleep", [] { return SetLobbyServerSleep(1); }},
        {"DisconnectFromRoomServer", [] { return DisconnectFromRoomServer(); }},
        {"ChangeToRoom", [] { return ChangeToRoom("Alpha", ""); }},
        {"ChangeToRoomAtSlot", [] { return ChangeToRoomAtSlot("Alpha", "", 1, 0); }},
        {"ConnectToRoomLobby", [] { return ConnectToRoomLobby(); }},
        {"ChangeToCreatedRoom", [&s] { return ChangeToCreatedRoom(&s.room); }},
        {"ChangeToCreatedRoomAtSlot", [&s] { return ChangeToCreatedRoomAtSlot(&s.room, 1, 0); }},
        {"ChangeRoomInformation", [&s] { return ChangeRoomInformation("Alpha", s.channelData); }},
        {"BootUserFromRoom", [] { return BootUserFromRoom(8); }},
        {"LeaveRoom", [] { return LeaveRoom(); }},
        {"SendChatToRoom", [] { return SendChatToRoom("hello", 5); }},
        {"SendChatToUserInRoom", [] { return SendChatToUserInRoom(8, "hello", 5); }},
        {"SendChatToUsersInRoom", [&s] { return SendChatToUsersInRoom(s.userIds, "hello", 5); }},
        {"SendChatToLobby", [] { return SendChatToLobby("hello", 5); }},
        {"SendChatToBuddy", [] { return SendChatToBuddy(8, "hello", 5); }},
        {"SendLoggedChatToRoom", [] { return SendLoggedChatToRoom("hello", 5); }},
        {"SendLoggedChatToUserInRoom", [] { return SendLoggedChatToUserInRoom(8, "hello", 5); }},
        {"SendLoggedChatToUsersInRoom", [&s] { return SendLoggedChatToUsersInRoom(s.userIds, "hello", 5); }},
        {"SendLoggedChatToLobby", [] { return SendLoggedChatToLobby("hello", 5); }},
        {"SendLoggedChatToBuddy", [] { return SendLoggedChatToBuddy(8, "hello", 5); }},
        {"RoomReadyPlayer", [] { return RoomReadyPlayer(1); }},
        {"StartGameServer", [] { return StartGameServer(0); }},
        {"GetGameServerInfo", [] { return GetGameServerInfo("Alpha"); }},
        {"RegisterChatCallbacks",
         [] {
             RegisterChatCallbacks(nullptr, nullptr, nullptr);
             return 0;
         },
         false},
        {"RegisterListCallbacks",
         [] {
             RegisterListCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
             return 0;
         },
         false},
        {"RegisterStatusCallbacks",
         [] {
             RegisterStatusCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
             return 0;
         },
         false},
        {"RegisterFindCallbacks",
         [] {
             RegisterFindCallbacks(nullptr, nullptr, nullptr, nullptr);
             return 0;
         },
         false},
        {"GetCurrentRoomName", [] { return GetCurrentRoomName() != nullptr; }, false},
        {"GetLobbyUserCount", [] { return GetLobbyUserCount(); }},
        {"GetRoomServerUserCount", [] { return GetRoomServerUserCount(); }},
        {"GetRoomUserCount", [] { return GetRoomUserCount(); }},
        {"GetFirstLobby", [&s] { return GetFirstLobby(s.text); }},
        {"StartSinglePlayerGame", [] { return StartSinglePlayerGame(); }},
        {"KickUserOutOfSystem", [] { return KickUserOutOfSystem(8); }},
        {"KickUserOutOfRoom", [] { return KickUserOutOfRoom(8); }},
        {"SendSystemMessageToRoom", [] { return SendSystemMessageToRoom("notice", 6); }},
        {"SendChatToAllUsersLoggedIn", [] { return SendChatToAllUsersLoggedIn("hello", 5); }},
        {"SendLoggedChatToAllUsersLoggedIn", [] { return SendLoggedChatToAllUsersLoggedIn("hello", 5); }},
        {"ExitCommunicate", [] { return ExitCommunicate(); }},
        {"InitCommunicate", [] { return InitCommunicate(); }},
        {"VRXClientDLL_CheckVersionString", [] { return VRXClientDLL_CheckVersionString("1.0.0.0"); }, false},
        {"GetRoomListFromPartialName", [] { return GetRoomListFromPartialName("Al"); }},
        {"GetLobbyListFromPartialName", [] { return GetLobbyListFromPartialName("LO"); }},
        {"GetUserListFromPartialName", [] { return GetUserListFromPartialName("an"); }},
        {"UpdateLobbyList", [] { return UpdateLobbyList(); }},
        {"UpdateRoomList", [] { return UpdateRoomList(); }},
        {"UpdateRoomUserList", [] { return UpdateRoomUserList(); }},
        {"GetRoomUpdate", [] { return GetRoomUpdate("Alpha"); }},
        {"SetAnalyzeConnectionRange", [] { return SetAnalyzeConnectionRange(1, 2, 3, 4, 5, 6); }},
        {"UpdateRoomSlotList", [] { return UpdateRoomSlotList(); }},
        {"RoomRequestSlot", [] { return RoomRequestSlot(1, 0); }},
        {"RoomFreeSlot", [] { return RoomFreeSlot(); }},
        // The shared word and the entry point are the shared library's alone.
        {"NumberOfProcesses", {}},
        {"DllMain", {}},
    };
    return rows;
}

// Only negative statuses count as reported failures. Zero and positive values, such as the 0 or 1
// the GetCurrentRoomName row gives, do not.
bool IsFailure(int64_t status) { return status < 0; }

class ExportGuard : public clinttest::ClintFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        // The fixture's set-up runs first, then the shared buffers are cleared, then the lobby
        // connection is made, so a row never sees output left by an earlier row.
        ClintFixture::SetUp();
        g_at = {};
        // A row runs only on a communicate object whose lobby connect answered 0. A failing
        // connect ends the test here without running the row.
        ASSERT_EQ(connect(), 0);
    }
};

// IsFailure is the rule ExpectGuarded is given for telling a reported failure from success.
TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

// ValuesIn makes one test instance per row, and RowName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

// StartGameServer(1) on a room server that starts the game server: whichever allocation of
// the call fails, auto-launch is on exactly when the launcher holds the library for the
// launches, and on when the call succeeded. The hold that cannot be made fails the call
// (-30) and leaves auto-launch off, as it was.
class AutoLaunchWithoutMemory : public clinttest::ClintFixture {
protected:
    void SetUp() override
    {
        ClintFixture::SetUp();
        ASSERT_EQ(connect(), 0);
        // The room server is connected with a list holding CTRL and LOBBY entries, and it must
        // answer 0 as well.
        ASSERT_EQ(connectRoomServer({clinttest::riff("CTRL", 0), clinttest::riff("LOBBY", 1)}), 0);
        const ServerInfoRecord info = serverInfo();
        // Each call the library makes to VRXStartGameServer then queues opcode 0x20D with this
        // server info record for the scripted library's delivery thread. The record's bytes are
        // copied when the reaction is added, so info may go out of scope here.
        FakeSys_OnCall("VRXStartGameServer", 0x20D, &info, sizeof info, kFakeSysFromThread);
    }
};

TEST_F(AutoLaunchWithoutMemory, StartGameServerWithoutTheHoldFailsAndLeavesAutoLaunchOff)
{
    // The scripted system library's own allocations on this thread vary from call to call
    // (its records of the calls grow), so the hold's allocation is looked for over a few
    // passes.
    bool holdRefused = false;
    // Up to ten passes, ending early once a pass has seen a refused hold.
    for (int pass = 0; pass < 10 && !holdRefused; ++pass) {
        exportcheck::ForEachFailingAllocation(
            "StartGameServer(1)", [] { return StartGameServer(1); },
            [&](std::size_t allowed, const exportcheck::Outcome& outcome) {
                // Every message from this outcome carries the count it ran with.
                SCOPED_TRACE(allowed);
                EXPECT_FALSE(outcome.escaped) << outcome.exception;
                const auto communicate = object();
                const bool on = communicate->mAutoLaunch.load() == 1;
                // The rule held under every failing allocation: auto-launch reads 1 exactly when
                // the launcher holds the library for launches, whatever result the call gave.
                EXPECT_EQ(on, communicate->mGameLauncher.holdsLibrary()) << "result " << outcome.result;
                if (outcome.result == 0) {
                    EXPECT_TRUE(on);
                }
                // A pass counts as reaching the hold's allocation only when the call answered
                // VRX_OUT_OF_MEMORY and auto-launch stayed off.
                holdRefused = holdRefused || (outcome.result == VRX_OUT_OF_MEMORY && !on);
                // True while this outcome and every earlier check in the test have passed.
                return !::testing::Test::HasFailure();
            },
            [&] {
                // Sets auto-launch to 0 and drops the launcher's hold on the library, so a call
                // that turned auto-launch on does not carry that into the next try.
                const auto communicate = object();
                communicate->mAutoLaunch.store(0);
                communicate->mGameLauncher.ReleaseLibraryForLaunches();
            },
            exportcheck::Failing::ThatOneOnly);
        // A failed check in one pass ends the test before the next pass.
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    // At least one pass must have made the hold itself fail; otherwise the case the test is named
    // for never ran.
    EXPECT_TRUE(holdRefused);
}

// Checks the table of row names against the exports listed in the version script that
// EXPORT_VERSION_SCRIPT names.
TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
