// Lobby events and chat as the system library delivers them, the waits, and the
// object's life while events arrive.
#include <cstring>
#include <thread>

#include "ClintFixture.h"
#include "platform/MessagePump.h"
#include "platform/Thread.h"

namespace clinttest {
namespace {

// Each test starts connected, at verbose level 0, with no callbacks recorded by the game.
class LobbyEvents : public ClintFixture {
protected:
    void SetUp() override
    {
        ClintFixture::SetUp();
        ASSERT_EQ(connect(), 0);
        SetVerboseMode(0);  // the lobby's notices are of level 0
        game.clear();
    }
};

// Builds a channel-created record with protocol 33, access 1 and channel data "data". strncpy pads
// a short name with zeros. A name that fills the field is left unterminated, which the long-name
// test builds with memset instead.
ChannelCreatedRecord created(uint32_t commId, const std::string& name)
{
    ChannelCreatedRecord record{};
    record.commId = commId;
    std::strncpy(record.channelName, name.c_str(), sizeof record.channelName);
    record.protocol = 33;
    record.access = 1;
    std::strcpy(reinterpret_cast<char*>(record.channelData), "data");
    return record;
}

// Bytes in, what the game saw and the list's state out.
TEST_F(LobbyEvents, EventTable)
{
    const UserRecord bob = user(12, "bob");
    FakeSys_SetUser(1, &bob);
    // A 76-byte server-info record with no terminating zero anywhere.
    const std::string noZero(76, 'x');
    // The rows run in order against one connection. Each row sees the list and user count left by
    // the rows before it. For example, the channel list is 4 entries, creating comm id 9 makes it
    // 5, creating it again leaves 5, and deleting it brings it back to 4.
    struct Row {
        const char* what;
        uint32_t opcode;
        std::string record;
        std::size_t chatLines;
        std::size_t channelCalls;
        int32_t channelCount;  // list entries afterwards, the control channel included
        int32_t userCount;
    };
    // The rows show which records are dropped: a user left with id 0, an empty one and a 2-byte
    // one change nothing, and neither does a created channel with comm id 0 or a truncated one. A
    // riff list that claims 1000 entries but holds 3 leaves a list of 3. An unknown opcode changes
    // nothing.
    const Row rows[] = {
        {"user joined, known", 0x203, bytesOf(bob), 1, 0, 4, 1},
        {"user joined, unknown", 0x203, bytesOf(user(13, "")), 1, 0, 4, 2},
        {"user left", 0x202, word(13), 1, 0, 4, 1},
        {"user left, id 0", 0x202, word(0), 0, 0, 4, 1},
        {"user left, null", 0x202, std::string(), 0, 0, 4, 1},
        {"user left, short", 0x202, std::string("\x01\x02", 2), 0, 0, 4, 1},
        {"channel created", 0x20E, bytesOf(created(9, "Gamma")), 0, 1, 5, 1},
        {"channel created again", 0x20E, bytesOf(created(9, "Gamma")), 0, 0, 5, 1},
        {"channel created, comm id 0", 0x20E, bytesOf(created(0, "Delta")), 0, 0, 5, 1},
        {"channel created, short", 0x20E, bytesOf(created(10, "Delta")).substr(0, 100), 0, 0, 5, 1},
        {"client count", 0x206, word(9) + word(17), 0, 1, 5, 1},
        {"client count, unknown channel", 0x206, word(99) + word(17), 0, 0, 5, 1},
        {"channel deleted", 0x20F, word(9), 0, 1, 4, 1},
        {"channel deleted, unknown", 0x20F, word(9), 0, 0, 4, 1},
        {"server info without a zero", 0x20D, noZero, 0, 0, 4, 1},
        {"riff list, count 1000 in 3 entries", 0x401,
         riffList({riff("CTRL", 0), riff("A", 4), riff("B", 5)}, 832, 1000), 0, 0, 3, 1},
        {"riff list, entry size 100", 0x401, riffList({riff("CTRL", 0), riff("C", 6)}, 100), 0, 0, 2, 1},
        {"riff list, short header", 0x401, std::string(5, '\0'), 0, 0, 2, 1},
        {"unknown opcode", 0x220, std::string(256, 'k'), 0, 0, 2, 1},
    };
    for (const Row& row : rows) {
        // clear resets only what the game recorded. The client's channel list and user count carry
        // over to the next row.
        game.clear();
        deliver(row.opcode, row.record);
        EXPECT_EQ(game.chat().size(), row.chatLines) << row.what;
        EXPECT_EQ(game.lobbyChannels().size(), row.channelCalls) << row.what;
        EXPECT_EQ(object()->mLobbyInfo.ChannelObject.Count(), row.channelCount) << row.what;
        EXPECT_EQ(GetLobbyUserCount(), row.userCount) << row.what;
    }
}

// A system message (MONITOR_MESSAGE) is a 16-bit word, then the text: the log gets the text.
TEST_F(LobbyEvents, NoticeIsLoggedWithItsText)
{
    // The leading two zero bytes are the word. A text without a zero is still logged whole, and an
    // empty text logs just the prefix.
    const struct {
        std::string record;
        const char* line;
    } rows[] = {
        {std::string("\0\0server restarts at noon", 25), "NOTICE: server restarts at noon\n"},
        {std::string("\0\0no zero", 9), "NOTICE: no zero\n"},
        {std::string("\0\0", 2), "NOTICE: \n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // Only the part of the log written after this point is searched, so an earlier row's
        // notice cannot match.
        const std::size_t before = logText().size();
        deliver(0x305, row.record);
        EXPECT_NE(logText().substr(before).find(row.line), std::string::npos) << logText().substr(before);
    }
}

TEST_F(LobbyEvents, NamesAndTextsReachTheGameAsSent)
{
    const UserRecord bob = user(12, "bob");
    FakeSys_SetUser(1, &bob);
    // Bob was given to the fake system under 1, so his name is known. User 13 has an empty name
    // and shows up as "*Player 13*".
    deliver(0x203, bytesOf(bob));
    deliver(0x203, bytesOf(user(13, "")));
    deliver(0x20E, bytesOf(created(9, "Gamma")));
    // A client count for a known channel reaches the game as an update carrying the new user
    // count, 17.
    deliver(0x206, word(9) + word(17));
    const auto chat = game.chat();
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0].user, "bob");
    EXPECT_EQ(chat[0].text, "User logged on.");
    EXPECT_EQ(chat[1].user, "*Player 13*");
    const auto channels = game.lobbyChannels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].change, VRXC_ADD_ITEM);
    EXPECT_STREQ(reinterpret_cast<const char*>(channels[0].record.entry.channelData), "data");
    EXPECT_EQ(channels[1].change, VRXC_UPDATE_ITEM);
    EXPECT_EQ(channels[1].record.entry.userCount, 17);
    // A server-sent name of 32 characters without a zero arrives cut to 31.
    ChannelCreatedRecord longName = created(10, "");
    // Fills all 32 bytes, so the name has no terminating zero.
    std::memset(longName.channelName, 'L', sizeof longName.channelName);
    game.clear();
    deliver(0x20E, bytesOf(longName));
    ASSERT_EQ(game.lobbyChannels().size(), 1u);
    EXPECT_EQ(std::string(game.lobbyChannels()[0].record.entry.name), std::string(31, 'L'));
}

TEST_F(LobbyEvents, ListOfThreeHundredKeepsTheFirstTwoHundredFiftySix)
{
    std::vector<RiffRecord> entries;
    for (uint32_t i = 0; i < 300; ++i)
        entries.push_back(riff("R" + std::to_string(i), i + 1));
    const std::string list = riffList(entries);
    FakeSys_ClearReactions("VRXGetRIFFList");
    // The client's VRXGetRIFFList call is answered with this list, delivered from another thread.
    // UpdateLobbyList can therefore receive it while it waits.
    FakeSys_OnCall("VRXGetRIFFList", kGetRiffList, list.data(), static_cast<uint32_t>(list.size()), kFakeSysFromThread);
    EXPECT_EQ(UpdateLobbyList(), 0);
    EXPECT_EQ(object()->mLobbyInfo.ChannelObject.Count(), 256);
    EXPECT_EQ(game.lobbyChannels().size(), 256u);
}

TEST_F(LobbyEvents, ChannelDeletedRemovesTheChannelOfThatCommId)
{
    // Two channels of one name: the one with the deleted comm id goes.
    deliver(0x401, riffList({riff("CTRL", 0), riff("Twin", 4), riff("Twin", 5)}));
    // Deleting comm id 5 leaves CTRL and the Twin with comm id 4, which is at index 1.
    deliver(0x20F, word(5));
    EXPECT_EQ(object()->mLobbyInfo.ChannelObject.Count(), 2);
    EXPECT_EQ(object()->mLobbyInfo.ChannelObject.GetEntryCommId(1), 4);
}

TEST_F(LobbyEvents, ChatLevelsAndIdsBeforeTheText)
{
    SetVerboseMode(1);
    struct Row {
        uint16_t type;
        std::string data;
        int32_t level;
        const char* text;
    };
    // Some data comes before the text. For 0x84 it is four zero bytes. For 0x93 and 0x95 it is one
    // id word. For 0x8F it is a count word followed by that many ids, here 2, then 7 and 8. The
    // level depends on the type: 1, 2 or 3.
    const Row rows[] = {
        {0x89, "plain", 1, "plain"},
        {0x84, std::string("\0\0\0\0", 4) + "none listed", 1, "none listed"},
        {0x8D, "two", 2, "two"},
        {0x93, word(7) + "to me", 3, "to me"},
        {0x95, word(7) + "one user", 2, "one user"},
        {0x8F, word(2) + word(7) + word(8) + "listed", 2, "listed"},
        {0x89, std::string("no zero"), 1, "no zero"},
    };
    for (const Row& row : rows) {
        game.clear();
        deliverChat(12, 0, row.type, row.data);
        const auto chat = game.chat();
        ASSERT_EQ(chat.size(), 1u) << row.type;
        EXPECT_EQ(chat[0].level, row.level) << row.type;
        EXPECT_EQ(chat[0].text, row.text) << row.type;
        EXPECT_EQ(chat[0].user, "*Player 12*");
    }
    // Ids that do not fit, and chat from another channel, stay out of the game.
    game.clear();
    // None of these reach the game. A count of 1000 runs past the data, and "ab" is too short to
    // hold the id. Channel 44 is not this lobby, so that line is logged as invalid.
    deliverChat(12, 0, 0x8F, word(1000) + "x");
    deliverChat(12, 0, 0x93, "ab");
    deliverChat(12, 44, 0x89, "elsewhere");
    EXPECT_TRUE(game.chat().empty());
    EXPECT_NE(logText().find("Invalid Chat received from Lobby 44"), std::string::npos);
    // Verbose level 2 passes 0x82-class and 0x85-class chat only.
    SetVerboseMode(2);
    // Of these three, only two reach the game at level 2.
    deliverChat(12, 0, 0x89, "plain");
    deliverChat(12, 0, 0x8D, "two");
    deliverChat(12, 0, 0x93, word(7) + "three");
    ASSERT_EQ(game.chat().size(), 2u);
}

TEST_F(LobbyEvents, ServerGoneAndForcedLogoffTellTheGameAndForgetTheServer)
{
    // A server-gone event. The game gets (1, 2) and the server is forgotten. Sends are then
    // refused, and a disconnect returns 0 without calling VRXLogOffServer.
    deliver(0x2A0, word(0) + word(3000));
    ASSERT_EQ(game.connection().size(), 1u);
    EXPECT_EQ(game.connection()[0], std::make_pair(1, 2));
    EXPECT_EQ(object()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
    EXPECT_EQ(SendChatToAllUsersLoggedIn("hi", 2), VRX_NOT_CONNECTED);
    EXPECT_EQ(object()->GetRoomServerInformationFromLobbyServer("Alpha", ""), VRX_LOBBY_NOT_CONNECTED);
    EXPECT_EQ(DisconnectFromLobbyServer(), 0);
    EXPECT_EQ(FakeSys_CallCount("VRXLogOffServer"), 0);

    ASSERT_EQ(connect(), 0);
    game.clear();
    // A forced logoff. The game gets (0, 2) and a chat line, and both the lobby and the room
    // server ids are reset. WaitDelivered returns 1 once the delivery has been handled.
    FakeSys_Deliver(2, 0x201, word(0).data(), 4);
    ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    ASSERT_EQ(game.connection().size(), 1u);
    EXPECT_EQ(game.connection()[0], std::make_pair(0, 2));
    EXPECT_EQ(game.chat().at(0).text, "You have been logged out of the Lobby");
    EXPECT_EQ(object()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
    EXPECT_EQ(object()->mRoomInfo.serverId.load(), kRoomNotConnected);
}

TEST_F(LobbyEvents, ServerInformationWaitHonoursCancelAndTimesOut)
{
    // Answered: the address and port arrive.
    ServerInfoRecord info{};
    std::strcpy(info.address, "10.0.0.2");
    info.words[0] = 7000;
    info.firstWord = 5;
    // The client's VRXGetServerInfo call is answered with a 0x20D record. Its address and words[0]
    // become the lobby info's address and port.
    FakeSys_OnCall("VRXGetServerInfo", 0x20D, &info, sizeof info, kFakeSysFromThread);
    EXPECT_EQ(object()->GetRoomServerInformationFromLobbyServer("Alpha", ""), 0);
    EXPECT_STREQ(object()->mLobbyInfo.info.address, "10.0.0.2");
    EXPECT_EQ(object()->mLobbyInfo.info.port, 7000u);
    EXPECT_EQ(lastCall("VRXAddCommChannel"), "1,33,2,0");
    FakeSys_ClearReactions("VRXGetServerInfo");
    // Cancelled from the idle slot at its third call.
    game.onIdle = [](int call) { return call >= 3 ? 1 : 0; };
    EXPECT_EQ(object()->GetRoomServerInformationFromLobbyServer("Beta", ""), VRX_CLIENT_CANCELED);
    // Never answered: 60 s on the fake clock.
    game.onIdle = nullptr;
    // Nothing answers, so the wait runs until the fake clock has moved at least 60000 ticks. The
    // lobby info's state is then 2.
    const uint32_t start = clock.tickCount();
    EXPECT_EQ(object()->GetRoomServerInformationFromLobbyServer("Alpha", ""), VRX_TIME_OUT_EXCEEDED);
    EXPECT_GE(clock.tickCount() - start, 60000u);
    EXPECT_EQ(object()->mLobbyInfo.state.load(), 2);
    // A password of 8 characters is refused before any channel is touched.
    const int closes = FakeSys_CallCount("VRXCloseCommChannel");
    // The 8-character password is checked first. No comm channel is closed, so the call count
    // stays the same.
    EXPECT_EQ(object()->GetRoomServerInformationFromLobbyServer("Alpha", "12345678"), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(FakeSys_CallCount("VRXCloseCommChannel"), closes);
}

TEST_F(LobbyEvents, WaitBegunInACallbackOnTheDeliveryThreadEndsAtOnce)
{
    std::atomic<int32_t> result{1};
    // This callback runs on the delivery thread. UpdateLobbyList started there returns the timeout
    // code at once and sends no request.
    game.onLobbyChannel = [&](const ChannelRecord&, int32_t) { result = UpdateLobbyList(); };
    const int before = FakeSys_CallCount("VRXGetRIFFList");
    deliver(0x20E, bytesOf(created(9, "Gamma")));
    EXPECT_EQ(result.load(), VRX_TIME_OUT_EXCEEDED);
    EXPECT_EQ(FakeSys_CallCount("VRXGetRIFFList"), before);  // nothing sent
    // ExitCommunicate there would wait for the very thread that runs it.
    game.onLobbyChannel = [&](const ChannelRecord&, int32_t) { result = ExitCommunicate(); };
    deliver(0x20E, bytesOf(created(10, "Delta")));
    // ExitCommunicate is refused from the delivery thread with access denied, and the object
    // survives.
    EXPECT_EQ(result.load(), VRX_ACCESS_DENIED);
    EXPECT_NE(object(), nullptr);
    game.onLobbyChannel = nullptr;
}

TEST_F(LobbyEvents, ExitFromAWindowMessageMidWait)
{
    // With no answer to the list request, UpdateLobbyList keeps waiting and keeps calling the idle
    // slot.
    FakeSys_ClearReactions("VRXGetRIFFList");
    const uint32_t gameThread = platform::currentThreadId();
    std::atomic<int32_t> exitResult{1};
    // The fifth call is counted from the idle calls already made.
    const int fifth = game.idleCalls() + 5;
    game.onIdle = [&](int call) {
        if (call == fifth)
            platform::PostThreadMessage(gameThread, platform::WindowMessage{
                                                        0x10, 0, 0, [&](const platform::WindowMessage&) {
                                                            exitResult = ExitCommunicate();
                                                        }});
        return 0;
    };
    EXPECT_EQ(UpdateLobbyList(), VRX_LOBBY_NOT_CONNECTED);
    EXPECT_EQ(exitResult.load(), 0);
    EXPECT_EQ(object(), nullptr);
    EXPECT_EQ(FakeSys_ServerCount(), 0);
    game.onIdle = nullptr;
    // Nothing reaches the game afterwards.
    game.clear();
    FakeSys_DeliverChat(1, 12, 0, 0x89, "late", 4);
    ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    EXPECT_TRUE(game.chat().empty());
    // Recreates the object that was destroyed by the exit.
    ASSERT_EQ(InitCommunicate(), 0);
}

TEST_F(LobbyEvents, ExitWhileEventsArriveWithoutPause)
{
    std::atomic<bool> stop{false};
    // Up to 2000 rounds of chat and empty 0x20E records are delivered without pause, until stop is
    // set.
    std::thread flood([&] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            FakeSys_DeliverChat(1, 12, 0, 0x89, "flood", 5);
            FakeSys_Deliver(1, 0x20E, nullptr, 0);
        }
    });
    // Waits until the first chat arrives, so the exit falls in the middle of the flood.
    while (game.chat().empty())
        std::this_thread::yield();
    EXPECT_EQ(ExitCommunicate(), 0);
    stop = true;
    flood.join();
    // Waits for deliveries already in flight to finish. After that the chat count must not grow.
    ASSERT_EQ(FakeSys_WaitDelivered(10000), 1);
    const std::size_t seen = game.chat().size();
    FakeSys_DeliverChat(1, 12, 0, 0x89, "after", 5);
    ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    EXPECT_EQ(game.chat().size(), seen);
    // Recreates the object that was destroyed by the exit.
    ASSERT_EQ(InitCommunicate(), 0);
}

TEST_F(LobbyEvents, LobbyChatSenders)
{
    const std::string big(1001, 'b');
    struct Row {
        const char* what;
        std::function<int32_t()> send;
        int32_t expected;
        const char* exportName;
        const char* arguments;
    };
    // Each row checks a return code, and for sends that go out, the arguments recorded for the
    // export. Everyone-chat refuses empty text and size 0 with -59, and 1001 characters with -8.
    // Buddy chat allows empty text, but the logged form refuses it with -61. A null text also gets
    // -61, and size 0 gets -62.
    const Row rows[] = {
        {"all users", [] { return SendChatToAllUsersLoggedIn("hello", 5); }, 0, "VRXSendMessage", "1,0,128,0,1,5"},
        {"all users logged", [] { return SendLoggedChatToAllUsersLoggedIn("hello", 5); }, 0, "VRXSendLoggedMessage",
         "1,0,128,0,1,5"},
        {"all users, empty", [] { return SendChatToAllUsersLoggedIn("", 1); }, -59, nullptr, nullptr},
        {"all users, size 0", [] { return SendChatToAllUsersLoggedIn("x", 0); }, -59, nullptr, nullptr},
        {"all users, too long", [&] { return SendChatToAllUsersLoggedIn(big.c_str(), 1001); }, -8, nullptr, nullptr},
        {"buddy", [] { return SendChatToBuddy(12, "psst", 4); }, 0, "VRXSendMessage", "1,0,133,12,1,4"},
        {"buddy, empty", [] { return SendChatToBuddy(12, "", 1); }, 0, "VRXSendMessage", "1,0,133,12,1,1"},
        {"buddy logged, empty", [] { return SendLoggedChatToBuddy(12, "", 1); }, -61, nullptr, nullptr},
        {"buddy, null", [] { return SendChatToBuddy(12, nullptr, 1); }, -61, nullptr, nullptr},
        {"buddy, size 0", [] { return SendChatToBuddy(12, "x", 0); }, -62, nullptr, nullptr},
        {"lobby without a room", [] { return SendChatToLobby("x", 1); }, -6, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.send(), row.expected) << row.what;
        if (row.exportName) {
            EXPECT_EQ(lastCall(row.exportName), row.arguments) << row.what;
        }
    }
    // The last error still reads 0 after every row, the failing ones included. The too-long send
    // below then sets it to VRX_BAD_PARAM.
    EXPECT_EQ(GetLastVRXError(), 0);
    SendChatToAllUsersLoggedIn(big.c_str(), 1001);
    EXPECT_EQ(GetLastVRXError(), VRX_BAD_PARAM);
}

TEST_F(LobbyEvents, PartialNameSearch)
{
    // The match ignores case: "ALP" finds only Alpha, and "a" finds both Alpha and Beta. A
    // 33-character name is refused as parameter 1.
    EXPECT_EQ(GetLobbyListFromPartialName("ALP"), 1);
    EXPECT_EQ(game.channelsFound(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(GetLobbyListFromPartialName("a"), 2);  // Alpha, Beta
    EXPECT_EQ(GetLobbyListFromPartialName("zz"), VRX_ROOM_NOT_FOUND);
    EXPECT_EQ(GetLobbyListFromPartialName(std::string(33, 'a').c_str()), VRX_PARAMETER_1_INVALID);
    // Hits count only with a found slot, which the list takes over when connecting.
    RegisterFindCallbacks(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(DisconnectFromLobbyServer(), 0);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(GetLobbyListFromPartialName("a"), VRX_ROOM_NOT_FOUND);
}

}  // namespace
}  // namespace clinttest
