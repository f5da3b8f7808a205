// The room side on the fake system library: the operations' argument and state rules,
// the room events, the ready requests and the room chat senders.
#include <cstring>

#include "ClintFixture.h"

namespace clinttest {
namespace {

constexpr int32_t kRoomServer = 2;  // the fake's second server: lobby 1, room 2
constexpr uint32_t kRace = 4;       // comm id of "Race 1"
constexpr uint32_t kOwnId = 7;      // "ann"

std::string userList(uint32_t commId, const std::vector<UserRecord>& users, int32_t countOverride = -1)
{
    std::string bytes = word(commId) + word(countOverride >= 0 ? static_cast<uint32_t>(countOverride)
                                                               : static_cast<uint32_t>(users.size()));
    for (const UserRecord& user : users)
        bytes += bytesOf(user);
    return bytes;
}

std::string readyList(const std::vector<ReadyRecord>& records)
{
    std::string bytes = word(static_cast<uint32_t>(records.size()));
    for (const ReadyRecord& record : records)
        bytes += bytesOf(record);
    return bytes;
}

SlotRecord slot(uint32_t commId, uint32_t userId, uint32_t position, uint16_t flag)
{
    SlotRecord record{};
    record.words[0] = commId;
    record.words[1] = userId;
    record.words[2] = position;
    record.value = flag;
    return record;
}

class Room : public ClintFixture {
protected:
    void SetUp() override
    {
        ClintFixture::SetUp();
        SetVerboseMode(0);
    }
    // The lobby (unless connected), then the room server of "Alpha" with the rooms CTRL,
    // LOBBY, Race 1, Race 2.
    void connectRoom(bool lobbyFirst = true)
    {
        if (lobbyFirst) {
            ASSERT_EQ(connect(), 0);
        }
        ASSERT_EQ(connectRoomServer({riff("CTRL", 0), riff("LOBBY", 1), riff("Race 1", kRace), riff("Race 2", 6)}), 0);
    }
    // Into "Race 1" with ann and bob, ann the master and not ready.
    void enterRace()
    {
        const std::string users = userList(kRace, {user(kOwnId, "ann"), user(8, "bob")});
        FakeSys_OnCall("VRXGetUserList", 0x211, users.data(), static_cast<uint32_t>(users.size()), kFakeSysFromThread);
        const std::string ready = readyList({{kRace, kOwnId, 0, 1}, {kRace, 8, 0, 0}});
        FakeSys_OnCall("VRXGetReadyList", 0x210, ready.data(), static_cast<uint32_t>(ready.size()), kFakeSysFromThread);
        ASSERT_EQ(ChangeToRoom("Race 1", ""), 0);
        ASSERT_STREQ(GetCurrentRoomName(), "Race 1");
    }
    void deliverRoom(uint32_t opcode, const std::string& record)
    {
        FakeSys_Deliver(kRoomServer, opcode, record.empty() ? nullptr : record.data(),
                        static_cast<uint32_t>(record.size()));
        ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    }
    bool chatSaid(const std::string& text) const
    {
        for (const ChatLine& line : game.chat())
            if (line.text == text)
                return true;
        return false;
    }
    std::vector<RoomChannelCall> roomCalls(const char* name) const
    {
        std::vector<RoomChannelCall> calls;
        for (const RoomChannelCall& call : game.roomChannels())
            if (std::strcmp(call.record.entry.name, name) == 0)
                calls.push_back(call);
        return calls;
    }
};

// The argument and state rules of the room operations, before and after connecting and
// entering a room: results and what was sent.
TEST_F(Room, ArgumentAndStateRules)
{
    struct Row {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        const char* exportNotCalled;  // nothing sent through it
    };
    const uint8_t data[256] = {};
    std::vector<uint32_t> many(258, 9);
    many[257] = 0;  // 257 ids
    std::vector<uint32_t> full(257, 9);
    full[256] = 0;  // 256 ids
    const uint32_t none[] = {0};
    const Row beforeLobby[] = {
        {"room connect without a lobby", [] { return ConnectToRoomServer("Alpha", ""); }, VRX_LOBBY_NOT_CONNECTED,
         "VRXConnectToServer"},
    };
    const Row withoutRoomServer[] = {
        {"password of 8", [] { return ConnectToRoomServer("", "12345678"); }, VRX_PARAMETER_2_INVALID,
         "VRXConnectToServer"},
        {"no password", [] { return ConnectToRoomServer("Alpha", nullptr); }, VRX_PARAMETER_2_INVALID,
         "VRXConnectToServer"},
        {"no name", [] { return ConnectToRoomServer("", ""); }, VRX_PARAMETER_1_INVALID, "VRXConnectToServer"},
        {"disconnect", [] { return DisconnectFromRoomServer(); }, 0, "VRXLogOffServer"},
        {"sleep", [] { return SetRoomServerSleep(1); }, 0, "VRXSetServerFlags"},
        {"slot", [] { return RoomRequestSlot(1, 2); }, 0, "VRXRequestSlotPosition"},
        {"room chat", [] { return SendChatToRoom("hi", 2); }, VRX_NOT_CONNECTED, "VRXSendMessage"},
        {"kick", [] { return KickUserOutOfRoom(5); }, VRX_NOT_CONNECTED, "VRXSendCommand"},
        {"system message", [] { return SendSystemMessageToRoom("hi", 2); }, VRX_NOT_CONNECTED, "VRXSendCommand"},
        {"change room", [] { return ChangeToRoom("Race 1", ""); }, VRX_NOT_CONNECTED, "VRXAddCommChannelAtSlot"},
        {"leave", [] { return LeaveRoom(); }, 0, "VRXCloseCommChannel"},
        {"ready", [] { return RoomReadyPlayer(1); }, VRX_NOT_CONNECTED, "VRXSetCommChannelFlags"},
    };
    const Row withoutRoom[] = {
        {"room chat", [] { return SendChatToRoom("hi", 2); }, VRX_ROOM_NOT_CREATED, "VRXSendMessage"},
        {"slot list", [] { return UpdateRoomSlotList(); }, 0, "VRXGetSlotList"},
        {"kick user 0", [] { return KickUserOutOfRoom(0); }, VRX_PARAMETER_1_INVALID, "VRXSendCommand"},
        {"unknown room", [] { return ChangeToRoom("Nope", ""); }, VRX_ROOM_NOT_FOUND, "VRXAddCommChannelAtSlot"},
        {"long password", [] { return ChangeToRoom("Race 1", "12345678"); }, VRX_PARAMETER_2_INVALID,
         "VRXAddCommChannelAtSlot"},
        {"game server of an unknown room", [] { return GetGameServerInfo("Nope"); }, VRX_ROOM_NOT_FOUND,
         "VRXGetServerInfo"},
        {"room data of an unknown room", [&] { return ChangeRoomInformation("Nope", data); }, VRX_ROOM_NOT_FOUND,
         "VRXSetCommChannelData"},
    };
    const Row inRoom[] = {
        {"the current room again", [] { return ChangeToRoom("Race 1", ""); }, 0, "VRXAddCommChannelAtSlot"},
        {"chat to no users", [&] { return SendChatToUsersInRoom(none, "hi", 2); }, VRX_NO_USERS, "VRXSendMessage"},
        {"chat to 257 users", [&] { return SendChatToUsersInRoom(many.data(), "hi", 2); }, VRX_TOO_MANY_USERS,
         "VRXSendMessage"},
        {"empty chat", [] { return SendChatToRoom("", 1); }, VRX_PARAMETERS_INVALID, "VRXSendMessage"},
        {"chat of size 0", [] { return SendChatToUserInRoom(8, "hi", 0); }, VRX_PARAMETERS_INVALID,
         "VRXSendMessage"},
        {"empty system message", [] { return SendSystemMessageToRoom("", 0); }, VRX_PARAMETERS_INVALID,
         "VRXSendCommand"},
        // The record (2 + size bytes) must fit one message body of 65,531 bytes: the size
        // is refused before anything is allocated or copied.
        {"system message one byte over a body", [] { return SendSystemMessageToRoom("hi", 65530); },
         VRX_PARAMETERS_INVALID, "VRXSendCommand"},
        {"system message of size 2^32 - 2 (2 + size wraps to 0)",
         [] { return SendSystemMessageToRoom("hi", 0xFFFFFFFEu); }, VRX_PARAMETERS_INVALID, "VRXSendCommand"},
        {"system message of size 2^32 - 1", [] { return SendSystemMessageToRoom("hi", 0xFFFFFFFFu); },
         VRX_PARAMETERS_INVALID, "VRXSendCommand"},
    };
    const auto run = [](const auto& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            const int32_t before = FakeSys_CallCount(row.exportNotCalled);
            EXPECT_EQ(row.call(), row.result);
            EXPECT_EQ(FakeSys_CallCount(row.exportNotCalled), before);
        }
    };
    run(beforeLobby);
    ASSERT_EQ(connect(), 0);
    run(withoutRoomServer);
    connectRoom(false);
    EXPECT_STREQ(GetCurrentRoomName(), "NONE");  // "LOBBY" was listed: not entered
    run(withoutRoom);
    enterRace();
    run(inRoom);

    // 256 users: one message of exactly the size to each.
    const int32_t sends = FakeSys_CallCount("VRXSendMessage");
    ASSERT_EQ(SendChatToUsersInRoom(full.data(), "hello", 5), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXSendMessage"), sends + 256);
    EXPECT_EQ(lastCall("VRXSendMessage"), "2,4,134,9,1,5");
    char payload[16] = {};
    EXPECT_EQ(FakeSys_LastRecord("VRXSendMessage", payload, sizeof payload), 5);
    // The system message: a 16-bit 0, then the text, size + 2.
    ASSERT_EQ(SendSystemMessageToRoom("hey", 3), 0);
    EXPECT_EQ(FakeSys_LastRecord("VRXSendCommand", payload, sizeof payload), 5);
    EXPECT_EQ(std::string(payload, 5), std::string("\0\0hey", 5));
    // The largest: a record of exactly one message body.
    const std::string longest(65529, 'm');
    ASSERT_EQ(SendSystemMessageToRoom(longest.c_str(), 65529), 0);
    EXPECT_EQ(FakeSys_LastRecord("VRXSendCommand", payload, sizeof payload), 65531);
    // Kick from the system: the room server, then the lobby server.
    ASSERT_EQ(KickUserOutOfSystem(8), 0);
    EXPECT_EQ(lastCall("VRXSendCommand"), "1,0,513,4");
}

// Connecting over a connected room server disconnects the old one first; a refused
// connect leaves no id behind; FORCE_LOGOFF forgets both servers.
TEST_F(Room, ConnectionFaults)
{
    connectRoom();
    const int32_t logOffs = FakeSys_CallCount("VRXLogOffServer");
    ASSERT_EQ(ConnectToRoomServer("Alpha", ""), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), logOffs + 1);
    EXPECT_EQ(lastCall("VRXLogOffServer"), "2");  // the old room server

    // A refused connect: -4, and nothing to disconnect afterwards.
    FakeSys_SetResult("VRXConnectToServer", VRX_ERR_SERVER_FULL);
    EXPECT_EQ(ConnectToRoomServer("Alpha", ""), VRX_ERR_SERVER_FULL);
    FakeSys_ClearResult("VRXConnectToServer");
    const int32_t afterRefusal = FakeSys_CallCount("VRXLogOffServer");
    EXPECT_EQ(DisconnectFromRoomServer(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), afterRefusal);
    EXPECT_EQ(SendChatToRoom("hi", 2), VRX_NOT_CONNECTED);

    // A failure after the log-in (no room list) logs the server off and keeps no id.
    FakeSys_ClearReactions("VRXGetRIFFList");
    EXPECT_EQ(ConnectToRoomServer("Alpha", ""), VRX_TIME_OUT_EXCEEDED);
    const int32_t afterFailure = FakeSys_CallCount("VRXLogOffServer");
    EXPECT_EQ(DisconnectFromRoomServer(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), afterFailure);
    const int32_t slots = FakeSys_CallCount("VRXGetSlotList");
    EXPECT_EQ(UpdateRoomSlotList(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXGetSlotList"), slots);
}

// FORCE_LOGOFF from the room server: the system library logged off every server.
TEST_F(Room, ForceLogoffForgetsBothServers)
{
    connectRoom();
    deliverRoom(0x201, word(kOwnId));
    EXPECT_EQ(game.connection().back(), (std::pair<int32_t, int32_t>{0, 2}));
    EXPECT_TRUE(chatSaid("You have been logged out of the Room"));
    EXPECT_EQ(ConnectToRoomServer("Alpha", ""), VRX_LOBBY_NOT_CONNECTED);
    EXPECT_EQ(SendChatToRoom("hi", 2), VRX_NOT_CONNECTED);
}

// Waking a room server that no longer answers stops there: logged off, no id kept.
TEST_F(Room, WakeWithoutAnAnswerLogsOff)
{
    connectRoom();
    enterRace();
    FakeSys_ClearReactions("VRXGetRIFFList");
    const int32_t userLists = FakeSys_CallCount("VRXGetUserList");
    EXPECT_EQ(SetRoomServerSleep(0), VRX_TIME_OUT_EXCEEDED);
    EXPECT_EQ(lastCall("VRXLogOffServer"), "2");
    EXPECT_EQ(FakeSys_CallCount("VRXGetUserList"), userLists);
    const int32_t slots = FakeSys_CallCount("VRXRequestSlotPosition");
    EXPECT_EQ(RoomRequestSlot(1, 0), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXRequestSlotPosition"), slots);
}

// Ready: an answer inside the flag call is not lost; the server's refusal (0xFFF -41)
// and a refused flag change; another user's record and another room's list end no wait.
TEST_F(Room, ReadyRequests)
{
    connectRoom();
    enterRace();
    const ReadyRecord own{kRace, kOwnId, 1, 1};
    FakeSys_OnCall("VRXSetCommChannelFlags", 0x109, &own, sizeof own, kFakeSysDuringCall);
    EXPECT_EQ(RoomReadyPlayer(1), 0);
    EXPECT_EQ(lastCall("VRXSetCommChannelFlags"), "2");
    EXPECT_EQ(game.ready().back(), (std::pair<uint32_t, uint32_t>{kOwnId, 0x300}));
    FakeSys_ClearReactions("VRXSetCommChannelFlags");

    const uint32_t refusal[4] = {0x10D, static_cast<uint32_t>(-41), 0, 0};
    FakeSys_OnCall("VRXSetCommChannelFlags", 0xFFF, refusal, sizeof refusal, kFakeSysFromThread);
    EXPECT_EQ(RoomReadyPlayer(1), -41);
    FakeSys_ClearReactions("VRXSetCommChannelFlags");

    FakeSys_SetResult("VRXSetCommChannelFlags", -1);
    EXPECT_EQ(RoomReadyPlayer(0), VRX_ACCESS_DENIED);
    FakeSys_ClearResult("VRXSetCommChannelFlags");

    const ReadyRecord other{kRace, 8, 1, 0};
    FakeSys_OnCall("VRXSetCommChannelFlags", 0x109, &other, sizeof other, kFakeSysFromThread);
    const std::string stale = readyList({{kRace + 1, kOwnId, 1, 0}});
    FakeSys_OnCall("VRXSetCommChannelFlags", 0x210, stale.data(), static_cast<uint32_t>(stale.size()),
                   kFakeSysFromThread);
    EXPECT_EQ(RoomReadyPlayer(1), VRX_TIME_OUT_EXCEEDED);
    FakeSys_ClearReactions("VRXSetCommChannelFlags");
    EXPECT_EQ(object()->CountReadyPlayers(), 2);  // ann earlier, bob now; the stale list took nothing
}

// A ready list longer than its record keeps what the record holds (entering the room ends);
// each ready event logs whether the user was added or already listed and that the game is
// called.
TEST_F(Room, OverLongReadyListAndReadyEventLogLines)
{
    connectRoom();
    const std::string users = userList(kRace, {user(kOwnId, "ann"), user(8, "bob")});
    FakeSys_OnCall("VRXGetUserList", 0x211, users.data(), static_cast<uint32_t>(users.size()), kFakeSysFromThread);
    const std::string overLong = word(1000) + bytesOf(ReadyRecord{kRace, kOwnId, 0, 1}) +
                                 bytesOf(ReadyRecord{kRace, 8, 1, 0});
    FakeSys_OnCall("VRXGetReadyList", 0x210, overLong.data(), static_cast<uint32_t>(overLong.size()),
                   kFakeSysFromThread);
    ASSERT_EQ(ChangeToRoom("Race 1", ""), 0);
    EXPECT_EQ(game.ready(), (std::vector<std::pair<uint32_t, uint32_t>>{{kOwnId, 0x100}, {8, 0x200}}));
    EXPECT_EQ(object()->CountReadyPlayers(), 1);

    const std::size_t before = logText().size();
    deliverRoom(0x109, bytesOf(ReadyRecord{kRace, 9, 1, 0}));
    deliverRoom(0x109, bytesOf(ReadyRecord{kRace, 9, 0, 0}));
    const std::string log = logText().substr(before);
    const std::size_t added = log.find("Adding user to ready list\n");
    const std::size_t calledNew = log.find("Calling Ready Callback\n");
    const std::size_t listed = log.find("User was already in ready list\n");
    const std::size_t calledListed = log.find("Calling user callback\n");
    ASSERT_NE(added, std::string::npos) << log;
    ASSERT_NE(calledNew, std::string::npos) << log;
    ASSERT_NE(listed, std::string::npos) << log;
    ASSERT_NE(calledListed, std::string::npos) << log;
    EXPECT_LT(added, calledNew);
    EXPECT_LT(calledNew, listed);
    EXPECT_LT(listed, calledListed);
    EXPECT_EQ(object()->CountReadyPlayers(), 1);  // ann not ready, bob ready, user 9 not ready
}

// Room events: the game calls and the state they leave, with stale and hostile records.
TEST_F(Room, RoomEvents)
{
    connectRoom();
    enterRace();
    game.clear();
    ChannelRequest update{};
    update.commId = 6;  // another room's update
    std::strcpy(update.channelName, "Race 2");
    std::memcpy(reinterpret_cast<uint8_t*>(&update) + 328, "\x63\0\0\0", 4);
    ChannelRequest ownUpdate = update;
    ownUpdate.commId = kRace;
    std::strcpy(ownUpdate.channelName, "Race 1");
    const ReadyRecord masterRecord{kRace, 8, 1, 1};
    const std::string hostileSlots = word(1000) + bytesOf(slot(kRace, 8, 1, 1));
    struct Row {
        const char* what;
        uint32_t opcode;
        std::string record;
        std::function<void()> check;
    } rows[] = {
        {"user list of another room", 0x211, userList(kRace + 1, {user(99, "eve")}),
         [&] { EXPECT_EQ(object()->mRoomInfo.UserObject.GetRoomUserCount(), 2); }},
        {"a user joins the room", 0x20C, word(9) + word(kRace), [&] { EXPECT_TRUE(chatSaid("User joined the room.")); }},
        {"a user of another room", 0x20C, word(10) + word(6),
         [&] { EXPECT_EQ(object()->mRoomInfo.UserObject.GetRoomUserCount(), 3); }},
        {"short record", 0x20C, word(10), [&] { EXPECT_EQ(object()->mRoomInfo.UserObject.GetRoomUserCount(), 3); }},
        {"null record", 0x208, "", [&] { EXPECT_EQ(object()->mRoomInfo.UserObject.GetRoomUserCount(), 3); }},
        {"a user leaves the room", 0x208, word(9) + word(kRace),
         [&] {
             EXPECT_TRUE(chatSaid("User left the room."));
             EXPECT_EQ(object()->mRoomInfo.UserObject.GetRoomUserCount(), 2);
         }},
        {"slot taken", 0x225, bytesOf(slot(kRace, 8, 3, 1)),
         [&] {
             const auto calls = roomCalls("Race 1");
             ASSERT_FALSE(calls.empty());
             ASSERT_EQ(calls.back().slots.size(), 1u);
             EXPECT_EQ(calls.back().slots[0].slot, 3u);
         }},
        {"slot of another room", 0x225, bytesOf(slot(6, 9, 1, 1)),
         [&] { EXPECT_EQ(roomCalls("Race 1").back().slots.size(), 1u); }},
        {"slot list of another room", 0x226, word(1) + bytesOf(slot(6, 9, 1, 1)),
         [&] { EXPECT_EQ(roomCalls("Race 1").back().slots.size(), 1u); }},
        {"slot list claiming 1000", 0x226, hostileSlots,
         [&] {
             const auto call = roomCalls("Race 1").back();
             EXPECT_EQ(call.slots.size(), 1u);
             EXPECT_TRUE(call.walksBack);
         }},
        {"ready of another room", 0x109, bytesOf(ReadyRecord{6, 8, 1, 1}),
         [&] { EXPECT_TRUE(game.ready().empty()); }},
        {"bob ready and master", 0x109, bytesOf(masterRecord),
         [&] {
             EXPECT_EQ(game.ready().back(), (std::pair<uint32_t, uint32_t>{8, 0x300}));
             EXPECT_EQ(object()->mRoomMaster.load(), 8u);
         }},
        {"another room's update", 0x219, bytesOf(update),
         [&] {
             const auto calls = roomCalls("Race 2");
             ASSERT_FALSE(calls.empty());
             EXPECT_NE(calls.back().record.entry.masterUserId, 8u);
         }},
        {"the room's update", 0x219, bytesOf(ownUpdate),
         [&] { EXPECT_EQ(roomCalls("Race 1").back().record.entry.masterUserId, 8u); }},
        {"game server started", 0x21C, word(kRace),
         [&] { EXPECT_EQ(roomCalls("Race 1").back().record.entry.gameServerState, 1); }},
        {"game server info, no data", 0x20D, "", [&] { EXPECT_EQ(object()->mRoomInfo.state.load(), 4); }},
        {"system message", 0x305, std::string("\0\0notice", 8),
         [&] { EXPECT_NE(logText().find("NOTICE: notice\n"), std::string::npos); }},
        {"booted from the room", 0x21A, word(kRace) + word(8),
         [&] {
             EXPECT_TRUE(chatSaid("User 8 booted you from the room."));
             EXPECT_EQ(game.connection().back(), (std::pair<int32_t, int32_t>{2, 0}));
             EXPECT_STREQ(GetCurrentRoomName(), "NONE");
         }},
        {"unknown", 0x2FF, word(1), [&] {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        deliverRoom(row.opcode, row.record);
        row.check();
    }
    // The game goes back to "LOBBY" itself.
    const std::string users = userList(1, {user(kOwnId, "ann")});
    FakeSys_OnCall("VRXGetUserList", 0x211, users.data(), static_cast<uint32_t>(users.size()), kFakeSysFromThread);
    const std::string ready = readyList({{1, kOwnId, 0, 0}});
    FakeSys_OnCall("VRXGetReadyList", 0x210, ready.data(), static_cast<uint32_t>(ready.size()), kFakeSysFromThread);
    EXPECT_EQ(ConnectToRoomLobby(), 0);
    EXPECT_STREQ(GetCurrentRoomName(), "LOBBY");
}

// A slot list is taken only when its first record is of the current room, and then only
// its records of that room; a room change never leaves the previous room's slots in front
// of the game, also when the new room's list is empty.
TEST_F(Room, SlotListsAndRoomChanges)
{
    connectRoom();
    enterRace();
    deliverRoom(0x226, word(3) + bytesOf(slot(kRace, 9, 1, 1)) + bytesOf(slot(6, 10, 1, 1)) +
                           bytesOf(slot(kRace, 8, 2, 1)));
    const auto slotsOf = [&](const char* room) {
        std::vector<uint32_t> users;
        const auto calls = roomCalls(room);
        if (!calls.empty())
            for (const SlotInfo& node : calls.back().slots)
                users.push_back(node.userId);
        return users;
    };
    EXPECT_EQ(slotsOf("Race 1"), (std::vector<uint32_t>{8, 9}));
    deliverRoom(0x225, bytesOf(slot(kRace, kOwnId, 3, 1)));
    EXPECT_EQ(slotsOf("Race 1"), (std::vector<uint32_t>{kOwnId, 8, 9}));
    deliverRoom(0x226, word(1) + bytesOf(slot(6, 10, 1, 1)));  // another room's list: refused
    EXPECT_EQ(slotsOf("Race 1"), (std::vector<uint32_t>{kOwnId, 8, 9}));

    // Into "Race 2", where nobody holds a slot.
    FakeSys_ClearReactions("VRXGetUserList");
    FakeSys_ClearReactions("VRXGetReadyList");
    const std::string users = userList(6, {user(kOwnId, "ann")});
    FakeSys_OnCall("VRXGetUserList", 0x211, users.data(), static_cast<uint32_t>(users.size()), kFakeSysFromThread);
    const std::string ready = readyList({{6, kOwnId, 0, 1}});
    FakeSys_OnCall("VRXGetReadyList", 0x210, ready.data(), static_cast<uint32_t>(ready.size()), kFakeSysFromThread);
    const std::string noSlots = word(0);
    FakeSys_OnCall("VRXGetSlotList", 0x226, noSlots.data(), static_cast<uint32_t>(noSlots.size()),
                   kFakeSysFromThread);
    game.clear();
    ASSERT_EQ(ChangeToRoom("Race 2", ""), 0);
    ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    ASSERT_FALSE(roomCalls("Race 2").empty());
    EXPECT_EQ(slotsOf("Race 2"), std::vector<uint32_t>{});
    // The room's own update shows no old slot either, and a slot taken there is the only one.
    ChannelRequest update{};
    update.commId = 6;
    std::strcpy(update.channelName, "Race 2");
    deliverRoom(0x219, bytesOf(update));
    EXPECT_EQ(slotsOf("Race 2"), std::vector<uint32_t>{});
    deliverRoom(0x225, bytesOf(slot(6, 8, 1, 1)));
    EXPECT_EQ(slotsOf("Race 2"), std::vector<uint32_t>{8});
    // Another room's update carries no slot of this one.
    update.commId = kRace;
    std::strcpy(update.channelName, "Race 1");
    deliverRoom(0x219, bytesOf(update));
    EXPECT_EQ(slotsOf("Race 1"), std::vector<uint32_t>{});
}

// The slot list or a slot of the room just left, arriving late at any point of the change
// to another room, is never shown as that room's: the game only ever walks nodes of the
// room its record names.
TEST_F(Room, LateSlotsOfTheRoomLeftAreNeverShownWithTheNewRoom)
{
    connectRoom();
    const std::string oldList = word(2) + bytesOf(slot(kRace, 8, 1, 1)) + bytesOf(slot(kRace, 9, 2, 1));
    const std::string oldSlot = bytesOf(slot(kRace, 10, 3, 1));
    const std::string noSlots = word(0);
    const std::string newList = word(1) + bytesOf(slot(6, 11, 1, 1));
    struct Event {
        const char* exportName;  // the event comes with this call of the change; nullptr: after it
        int32_t delivery;
        uint32_t opcode;
        const std::string& record;
    };
    struct Row {
        const char* what;
        std::vector<Event> events;  // in order; the new room's list is among them
        std::vector<uint32_t> shown;  // the new room's slots in the end
    } rows[] = {
        {"old list while joining", {{"VRXAddCommChannelAtSlot", kFakeSysDuringCall, 0x226, oldList},
                                    {"VRXGetSlotList", kFakeSysFromThread, 0x226, noSlots}}, {}},
        {"old list once the room changed", {{"VRXGetUserList", kFakeSysDuringCall, 0x226, oldList},
                                            {"VRXGetSlotList", kFakeSysFromThread, 0x226, noSlots}}, {}},
        {"old list before the new room's", {{"VRXGetSlotList", kFakeSysFromThread, 0x226, oldList},
                                            {"VRXGetSlotList", kFakeSysFromThread, 0x226, newList}}, {11}},
        {"old list after the new room's empty one", {{"VRXGetSlotList", kFakeSysFromThread, 0x226, noSlots},
                                                     {nullptr, kFakeSysFromThread, 0x226, oldList}}, {}},
        {"old list after the new room's", {{"VRXGetSlotList", kFakeSysFromThread, 0x226, newList},
                                           {nullptr, kFakeSysFromThread, 0x226, oldList}}, {11}},
        {"old slot once the room changed", {{"VRXGetUserList", kFakeSysDuringCall, 0x225, oldSlot},
                                            {"VRXGetSlotList", kFakeSysFromThread, 0x226, noSlots}}, {}},
        {"old slot after the new room's list", {{"VRXGetSlotList", kFakeSysFromThread, 0x226, noSlots},
                                                {nullptr, kFakeSysFromThread, 0x225, oldSlot}}, {}},
    };
    // Into a room with its users, its ready list and the given slot list answer.
    const auto enter = [&](const char* name, uint32_t commId, const std::vector<Event>& events) {
        for (const char* name : {"VRXAddCommChannelAtSlot", "VRXGetUserList", "VRXGetReadyList", "VRXGetSlotList"})
            FakeSys_ClearReactions(name);
        const std::string users = userList(commId, {user(kOwnId, "ann"), user(8, "bob")});
        const std::string ready = readyList({{commId, kOwnId, 0, 1}});
        // Reactions go in the order their calls are made: the joining, the lists.
        for (const Event& event : events)
            if (event.exportName && std::strcmp(event.exportName, "VRXAddCommChannelAtSlot") == 0)
                FakeSys_OnCall(event.exportName, event.opcode, event.record.data(),
                               static_cast<uint32_t>(event.record.size()), event.delivery);
        for (const Event& event : events)
            if (event.exportName && std::strcmp(event.exportName, "VRXGetUserList") == 0)
                FakeSys_OnCall(event.exportName, event.opcode, event.record.data(),
                               static_cast<uint32_t>(event.record.size()), event.delivery);
        FakeSys_OnCall("VRXGetUserList", 0x211, users.data(), static_cast<uint32_t>(users.size()),
                       kFakeSysFromThread);
        FakeSys_OnCall("VRXGetReadyList", 0x210, ready.data(), static_cast<uint32_t>(ready.size()),
                       kFakeSysFromThread);
        for (const Event& event : events)
            if (event.exportName && std::strcmp(event.exportName, "VRXGetSlotList") == 0)
                FakeSys_OnCall(event.exportName, event.opcode, event.record.data(),
                               static_cast<uint32_t>(event.record.size()), event.delivery);
        ASSERT_EQ(ChangeToRoom(name, ""), 0);
        ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
        for (const Event& event : events)
            if (!event.exportName)
                deliverRoom(event.opcode, event.record);
        ASSERT_STREQ(GetCurrentRoomName(), name);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // In "Race 1" with bob's and user 9's slots.
        enter("Race 1", kRace, {{"VRXGetSlotList", kFakeSysFromThread, 0x226, oldList}});
        ASSERT_FALSE(roomCalls("Race 1").empty());
        ASSERT_EQ(roomCalls("Race 1").back().slots.size(), 2u);

        game.clear();
        enter("Race 2", 6, row.events);
        const auto calls = roomCalls("Race 2");
        ASSERT_FALSE(calls.empty());
        for (const RoomChannelCall& call : calls)
            for (const SlotInfo& node : call.slots)
                EXPECT_EQ(node.commId, 6u) << "user " << node.userId;
        std::vector<uint32_t> shown;
        for (const SlotInfo& node : calls.back().slots)
            shown.push_back(node.userId);
        EXPECT_EQ(shown, row.shown);
        // A slot taken in the new room is shown with no other.
        deliverRoom(0x225, bytesOf(slot(6, 12, 4, 1)));
        shown.clear();
        const auto after = roomCalls("Race 2");
        for (const SlotInfo& node : after.back().slots)
            shown.push_back(node.userId);
        std::vector<uint32_t> expected = row.shown;
        expected.insert(expected.begin(), 12);
        EXPECT_EQ(shown, expected);
    }
}

// GetRoomUpdate: the system library fills in nothing, so the game gets the room as the
// list holds it and the room stays listed; a blank answer is no answer; a filled one
// updates the entry.
TEST_F(Room, RoomUpdateKeepsTheHeldEntryUnlessTheAnswerIsFilled)
{
    connectRoom();
    ChannelRequest update{};
    update.commId = kRace;
    update.protocol = 33;
    std::strcpy(update.channelName, "Race 1");
    std::strcpy(update.channelTag, "pw");
    std::strcpy(reinterpret_cast<char*>(update.channelData), "2|0|0|0|8|0:held");
    update.channelValue = 5;
    deliverRoom(0x219, bytesOf(update));
    ChannelRequest filled = update;
    std::strcpy(reinterpret_cast<char*>(filled.channelData), "2|0|0|0|8|0:new");
    const ChannelRequest blank{};
    struct Row {
        const char* what;
        const ChannelRequest* answer;
        const char* data;  // in the game's record and in the list afterwards
        uint16_t fifthValue;  // the list's (an update leaves it) or the answer's
    } rows[] = {
        {"nothing filled", nullptr, "2|0|0|0|8|0:held", 0},
        {"a blank answer", &blank, "2|0|0|0|8|0:held", 0},
        {"a filled answer", &filled, "2|0|0|0|8|0:new", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSys_SetChannelData(row.answer);
        game.clear();
        ASSERT_EQ(GetRoomUpdate("Race 1"), 0);
        const auto calls = roomCalls("Race 1");
        ASSERT_EQ(calls.size(), 1u);
        const ChannelEntry& told = calls[0].record.entry;
        EXPECT_EQ(calls[0].change, VRXC_UPDATE_ITEM);
        EXPECT_EQ(told.commId, kRace);
        EXPECT_EQ(told.channelType, 33u);
        EXPECT_STREQ(told.password, "pw");
        EXPECT_EQ(told.kind, 2);
        EXPECT_EQ(told.fifthValue, row.fifthValue);
        EXPECT_STREQ(reinterpret_cast<const char*>(told.channelData), row.data);
        VRXChannelListObject& list = object()->mRoomInfo.ChannelObject;
        const int32_t index = list.FindChannel("Race 1", 0);
        ASSERT_GE(index, 0);
        ChannelRecord held;
        ASSERT_EQ(list.GetChannelRecord(&held, index), 0);
        EXPECT_EQ(held.entry.commId, kRace);
        EXPECT_STREQ(reinterpret_cast<const char*>(held.entry.channelData), row.data);
    }
    FakeSys_SetChannelData(nullptr);
    enterRace();  // the room is still there to enter
}

// Room chat reaches the game with the ids in front of one-user texts skipped; chat of
// another room is not passed on.
TEST_F(Room, RoomChat)
{
    connectRoom();
    enterRace();
    const UserRecord bob = user(8, "bob");
    FakeSys_SetUser(kRoomServer, &bob);
    struct Row {
        uint32_t commId;
        uint16_t opcode;
        std::string data;
        const char* text;  // nullptr: not passed on
        int32_t level;
    } rows[] = {
        {kRace, 0x89, std::string("hi all\0", 7), "hi all", 1},
        {kRace, 0x95, word(kOwnId) + std::string("psst\0", 5), "psst", 2},
        {kRace, 0x95, std::string("\x07\0", 2), nullptr, 0},          // ids cut short
        {kRace, 0x8F, word(2) + word(kOwnId), nullptr, 0},            // ids beyond the length
        {6, 0x89, std::string("elsewhere\0", 10), nullptr, 0},         // another room
        {0, 0x89, std::string("to the server", 13), "to the server", 1},  // no zero: within the length
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opcode);
        game.clear();
        FakeSys_DeliverChat(kRoomServer, 8, row.commId, row.opcode, row.data.data(),
                            static_cast<uint16_t>(row.data.size()));
        ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
        const auto chat = game.chat();
        if (!row.text) {
            EXPECT_TRUE(chat.empty());
            continue;
        }
        ASSERT_EQ(chat.size(), 1u);
        EXPECT_EQ(chat[0].text, row.text);
        EXPECT_EQ(chat[0].user, "bob");
        EXPECT_EQ(chat[0].level, row.level);
        EXPECT_EQ(chat[0].channel, "Race 1");
    }
}

}  // namespace
}  // namespace clinttest
