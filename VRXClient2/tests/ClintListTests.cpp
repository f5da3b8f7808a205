// The channel and user lists, the status texts and the small services, without a
// system library.
#include <gtest/gtest.h>

#include <cstring>

#include "ClintTestSupport.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/StatusTexts.h"
#include "VRXClient2/VRXChannelListObject.h"
#include "VRXClient2/VRXUserListObject.h"

namespace clinttest {
namespace {

// Each row passes a status and a last error to WriteErrorString and compares the whole text it
// wrote. The rows cover known codes on both sides and a status outside the range, which drops the
// error part entirely. They also cover an error outside its range, a small size and the same code
// on both sides.
TEST(StatusTexts, Table)
{
    struct Row {
        int32_t status, lastError;
        uint32_t size;
        const char* text;
    };
    // In the row with size 9 the expected text is the nine characters VRX_LOBBY, so the size
    // bounds the characters written and the terminating zero still follows them.
    const Row rows[] = {
        {-75, 0, 100, "VRX_LOBBY_NOT_CONNECTED [-75] : VRX_OK [0]."},
        {0, -6, 100, "VRX_OK [0] : VRX_NOT_CONNECTED [-6]."},
        {5, -3, 100, "OUT OF VRXSTATUS RANGE [5]"},
        {-121, 0, 100, "OUT OF VRXSTATUS RANGE [-121]"},
        {-1, 3, 100, "VRX_ERR [-1] : OUT OF VRXSTATUS ERROR RANGE [3]."},
        {-75, 0, 9, "VRX_LOBBY"},
        {-120, -120, 200, "VRX_NO_MORE_SYSTEM_MESSAGES [-120] : VRX_NO_MORE_SYSTEM_MESSAGES [-120]."},
    };
    for (const Row& row : rows) {
        char buffer[256];
        // Filling the buffer with 'x' first means EXPECT_STREQ can only pass if WriteErrorString
        // wrote the terminating zero itself; no leftover zero on the stack can stand in for it.
        std::memset(buffer, 'x', sizeof buffer);
        // The return is 0 in every row, including the cut and out-of-range ones.
        EXPECT_EQ(WriteErrorString(row.status, row.lastError, buffer, row.size), 0);
        EXPECT_STREQ(buffer, row.text);
    }
}

TEST(ClientServices, TextHelpers)
{
    // With a third argument of 0, a case-blind match at the start ("ALP") is found but one later
    // in the text ("pha") is not; with 1 the later match ("PHA") is found. A match returns 0, no
    // match -1, and an empty or null text gives -1.
    EXPECT_EQ(ContainsNoCase("Alpha", "ALP", 0), 0);
    EXPECT_EQ(ContainsNoCase("Alpha", "pha", 0), -1);
    EXPECT_EQ(ContainsNoCase("Alpha", "PHA", 1), 0);
    EXPECT_EQ(ContainsNoCase("", "a", 1), -1);
    EXPECT_EQ(ContainsNoCase(nullptr, "a", 1), -1);
    // FindNul returns the index of the first zero inside the given length, here 3, and -1 when
    // none lies inside it, including a length of 0.
    EXPECT_EQ(FindNul("abc\0", 4), 3);
    EXPECT_EQ(FindNul("abcd", 4), -1);
    EXPECT_EQ(FindNul("abc", 0), -1);
    EXPECT_EQ(LocalTimeText().size(), 24u);
}

TEST(ClientServices, SettingsFromTheRegistry)
{
    // A value stored as "a/b" reads back through ReadSystemValue as "a\\b". The read returns 1
    // while the value exists and 0 once it is removed.
    setSystemValue("LobbyServerIP", "a/b");
    char buffer[64];
    uint32_t size = sizeof buffer;
    ASSERT_EQ(ReadSystemValue("SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM", "LobbyServerIP", buffer, &size), 1);
    EXPECT_STREQ(buffer, "a\\b");
    removeSystemValue("LobbyServerIP");
    // The size goes in by address, so it is set back to the buffer's size before the second read.
    size = sizeof buffer;
    EXPECT_EQ(ReadSystemValue("SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM", "LobbyServerIP", buffer, &size), 0);

    struct Row {
        const char* value;
        int32_t on;
    };
    // A missing value counts as on. "on", "YES" and "1" turn heartbeats on, while "off", "No" and
    // also "Yes" turn them off, so "YES" is accepted but "Yes" is not.
    for (const Row& row : {Row{nullptr, 1}, Row{"on", 1}, Row{"YES", 1}, Row{"1", 1}, Row{"off", 0}, Row{"No", 0},
                           Row{"Yes", 0}}) {
        row.value ? setSystemValue("Heartbeats", row.value) : removeSystemValue("Heartbeats");
        EXPECT_EQ(HeartbeatsOn(), row.on) << (row.value ? row.value : "(absent)");
    }
    removeSystemValue("Heartbeats");
    // With no VERBOSE_LEVEL the level reads as -99, and with no SERVER_TIMEOUT the timeout reads
    // as 0. The stored text "45" then reads as 45.
    EXPECT_EQ(ReadVerboseLevel(), -99);
    EXPECT_EQ(ReadServerTimeout(), 0);
    setSystemValue("SERVER_TIMEOUT", "45");
    EXPECT_EQ(ReadServerTimeout(), 45);
    removeSystemValue("SERVER_TIMEOUT");
}

// Every test gets a new list that has been reset with 1. take() builds the bytes with riffList and
// stops the test at once if ProcessRiffList refuses them.
class ChannelList : public ::testing::Test {
protected:
    ChannelList() { list.Reset(1); }
    void take(const std::vector<RiffRecord>& entries)
    {
        const std::string bytes = riffList(entries);
        ASSERT_TRUE(list.ProcessRiffList(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    // The list is built with references to lock and closed, so both are declared before it and are
    // therefore constructed first.
    std::mutex lock;
    std::atomic<bool> closed{false};
    VRXChannelListObject list{lock, closed};
};

TEST_F(ChannelList, AddsFindsAndRemoves)
{
    // "CTRL" takes index 0, so A, B and C sit at indices 1 to 3, and FindChannel("B", 0) gives 2.
    take({riff("CTRL", 0), riff("A", 1), riff("B", 2), riff("C", 3)});
    EXPECT_EQ(list.FindChannel("B", 0), 2);
    EXPECT_EQ(list.FindChannel("D", 0), VRX_ROOM_NOT_FOUND);
    // A 33-character name is refused as a bad first parameter instead of being looked up. Starting
    // the search at index 5, past the last entry, finds nothing.
    EXPECT_EQ(list.FindChannel(std::string(33, 'x').c_str(), 0), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(list.FindChannel("B", 5), VRX_ROOM_NOT_FOUND);
    EXPECT_EQ(list.FindChannelByCommId(3, 0), 3);
    ChannelCreatedRecord created{};
    std::strcpy(created.channelName, "B");
    created.commId = 9;
    EXPECT_EQ(list.AddChannel(&created), 2);  // held already: its index, nothing added
    EXPECT_EQ(list.Count(), 4);
    // RemoveChannel returns the removed index. The later entries move down, so B goes from index 2
    // to 1, keeps comm id 2, and Count drops from 4 to 3.
    EXPECT_EQ(list.RemoveChannel("A"), 1);
    EXPECT_EQ(list.GetEntryName(1), "B");
    EXPECT_EQ(list.GetEntryCommId(1), 2);
    EXPECT_EQ(list.Count(), 3);
    ChannelRecord record;
    // With Count now 3, index 3 is past the end and is refused as the second parameter. A null
    // record is refused as the first parameter.
    EXPECT_EQ(list.GetChannelRecord(&record, 3), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(list.GetChannelRecord(nullptr, 0), VRX_PARAMETER_1_INVALID);
    char first[33];
    // After A was removed, the first lobby name is B, the entry just after "CTRL".
    EXPECT_EQ(list.GetFirstLobby(first), 0);
    EXPECT_STREQ(first, "B");
}

// "CTRL" plus 255 added channels fills 256 entries, and each AddChannel returns its new index i.
// The 257th add is refused with VRX_TOO_MANY_RIFFS.
TEST_F(ChannelList, HoldsAtMostTwoHundredFiftySix)
{
    take({riff("CTRL", 0)});
    ChannelCreatedRecord created{};
    for (int i = 1; i < 256; ++i) {
        std::snprintf(created.channelName, sizeof created.channelName, "R%d", i);
        created.commId = static_cast<uint32_t>(i);
        ASSERT_EQ(list.AddChannel(&created), i);
    }
    std::strcpy(created.channelName, "one more");
    EXPECT_EQ(list.AddChannel(&created), VRX_TOO_MANY_RIFFS);
    EXPECT_EQ(list.GetFirstLobby(nullptr), VRX_PARAMETER_1_INVALID);
}

TEST_F(ChannelList, ReceivedListsAreReadWithinTheirLength)
{
    struct Row {
        const char* what;
        std::string bytes;
        bool taken;
        int32_t count;
    };
    const std::string three = riffList({riff("CTRL", 0), riff("A", 1), riff("B", 2)});
    // Rows: a header count of 1000 reads only the two entries present. A header entry size of 100
    // is ignored and entries are read at 832 bytes. A cut last entry is dropped. A header of count
    // 5 with no entries is taken as empty. Seven bytes are refused as too short.
    const Row rows[] = {
        {"whole", three, true, 3},
        {"count 1000", riffList({riff("CTRL", 0), riff("A", 1)}, 832, 1000), true, 2},
        {"entry size 100 read at 832", riffList({riff("CTRL", 0), riff("A", 1)}, 100), true, 2},
        {"cut inside the last entry", three.substr(0, three.size() - 1), true, 2},
        {"header only", riffList({}, 832, 5), true, 0},
        {"short header", std::string(7, '\0'), false, 0},
    };
    for (const Row& row : rows) {
        list.Reset(1);
        EXPECT_EQ(list.ProcessRiffList(row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), row.taken)
            << row.what;
        EXPECT_EQ(list.Count(), row.count) << row.what;
    }
    // Null data is refused whatever length comes with it.
    EXPECT_FALSE(list.ProcessRiffList(nullptr, 100));
    // Texts without their zero are cut within their fields.
    RiffRecord full = riff("", 4);
    // Name and tag hold no zero, so the record cuts the name to 31 characters and the tag, which
    // lands in the password field, to 7.
    std::memset(full.channelName, 'n', sizeof full.channelName);
    std::memset(full.channelTag, 't', sizeof full.channelTag);
    take({riff("CTRL", 0), full});
    ChannelRecord record;
    ASSERT_EQ(list.GetChannelRecord(&record, 1), 0);
    EXPECT_EQ(std::string(record.entry.name), std::string(31, 'n'));
    EXPECT_EQ(std::string(record.entry.password), std::string(7, 't'));
}

// Every test starts with the list reset and its target set to (1, 5). The two callbacks get this
// as context and record each notice with its change code and each found name.
class UserList : public ::testing::Test {
protected:
    UserList()
    {
        list.Reset(1);
        list.SetUserListTarget(1, 5);
        list.SetUserCallback(&UserList::changed, this);
        list.SetUserFoundCallback(&UserList::found, this);
    }
    static void changed(void* context, const UserNotice* notice, int32_t change)
    {
        // The notice is copied into the vector so the test can still check it after the callback
        // returns.
        static_cast<UserList*>(context)->notices.emplace_back(*notice, change);
    }
    static void found(void* context, const char* name, uint32_t)
    {
        static_cast<UserList*>(context)->hits.emplace_back(name);
    }
    std::mutex lock;
    std::atomic<bool> closed{false};
    VRXUserListObject list{lock, closed};
    std::vector<std::pair<UserNotice, int32_t>> notices;
    std::vector<std::string> hits;
};

TEST_F(UserList, AddRemoveAndBlankSlots)
{
    for (uint32_t id : {1u, 2u, 3u}) {
        const UserRecord record = user(id, "user" + std::to_string(id));
        ASSERT_EQ(list.AddChannelUser(&record), 0);
    }
    // Only the first notice of the run has firstOfList set.
    EXPECT_EQ(notices.at(0).first.firstOfList, 1u);
    EXPECT_EQ(notices.at(1).first.firstOfList, 0u);
    const UserRecord again = user(2, "again");
    // A second add with id 2 is refused as a duplicate even though the name differs, so duplicates
    // are matched by id.
    EXPECT_EQ(list.AddChannelUser(&again), VRX_ERR_DUP_USER);
    const UserRecord two = user(2, "user2");
    ASSERT_EQ(list.RemoveChannelUser(&two), 0);
    EXPECT_EQ(notices.back().second, VRXC_REMOVE_ITEM);
    // FindUsersByPartialName matches "USER" against user1 and user3 without regard to case and
    // reports 2.
    EXPECT_EQ(list.GetRoomUserCount(), 3);  // a blank slot in the middle
    EXPECT_EQ(list.FindUsersByPartialName("USER"), 2);
    const UserRecord stranger = user(44, "x");
    const std::size_t before = notices.size();
    // Removing an id that is not held returns 0 and sends no notice.
    EXPECT_EQ(list.RemoveChannelUser(&stranger), 0);
    EXPECT_EQ(notices.size(), before);
    const UserRecord three = user(3, "user3");
    // Removing the last entry shortens the list to 2; the blank middle slot is still counted.
    ASSERT_EQ(list.RemoveChannelUser(&three), 0);
    EXPECT_EQ(list.GetRoomUserCount(), 2);
    char name[32];
    // GetUserName looks up by user id and returns the slot index, here 0 for user1. An unknown id
    // gives VRX_USER_NOT_FOUND, and id 0 is refused as a bad parameter.
    EXPECT_EQ(list.GetUserName(1, name), 0);
    EXPECT_STREQ(name, "user1");
    EXPECT_EQ(list.GetUserName(9, name), VRX_USER_NOT_FOUND);
    EXPECT_EQ(list.GetUserName(0, name), VRX_PARAMETER_1_INVALID);
}

TEST_F(UserList, AFullListReusesABlankSlot)
{
    for (uint32_t id = 1; id <= 256; ++id) {
        const UserRecord record = user(id, "u" + std::to_string(id));
        ASSERT_EQ(list.AddChannelUser(&record), 0);
    }
    const UserRecord late = user(300, "late");
    // With all 256 slots filled, a new id is refused until a slot is freed.
    EXPECT_EQ(list.AddChannelUser(&late), VRX_TOO_MANY_USERS);
    const UserRecord ten = user(10, "u10");
    ASSERT_EQ(list.RemoveChannelUser(&ten), 0);
    // Removing id 10 blanks slot 9, and the late user reuses it, so GetUserName(300) returns 9 and
    // the count stays 256.
    EXPECT_EQ(list.AddChannelUser(&late), 0);
    char name[32];
    EXPECT_EQ(list.GetUserName(300, name), 9);
    EXPECT_EQ(list.GetRoomUserCount(), 256);
}

TEST_F(UserList, ReceivedListsAreReadWithinTheirLength)
{
    // A user list on the wire is a comm-id word, a count word, and then each record's bytes in
    // turn.
    auto listOf = [](uint32_t commId, uint32_t count, const std::vector<UserRecord>& users) {
        std::string bytes = word(commId) + word(count);
        for (const UserRecord& record : users)
            bytes += bytesOf(record);
        return bytes;
    };
    struct Row {
        const char* what;
        std::string bytes;
        bool taken;
        int32_t count;
    };
    // A header count of 1000 with one record reads one. Zero records are taken as empty. Six bytes
    // are refused. Every accepted user sends exactly one notice.
    const Row rows[] = {
        {"two", listOf(5, 2, {user(1, "a"), user(2, "b")}), true, 2},
        {"count 1000", listOf(5, 1000, {user(1, "a")}), true, 1},
        {"none", listOf(5, 0, {}), true, 0},
        {"short", std::string(6, '\0'), false, 0},
    };
    for (const Row& row : rows) {
        notices.clear();
        // The target is set again before every row. The lists carry comm id 5, the same value as
        // the target's second argument.
        list.SetUserListTarget(1, 5);
        EXPECT_EQ(list.ProcessNewUserList(row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), row.taken)
            << row.what;
        EXPECT_EQ(list.GetRoomUserCount(), row.count) << row.what;
        EXPECT_EQ(notices.size(), static_cast<std::size_t>(row.count)) << row.what;
    }
    UserRecord noZero = user(7, "");
    // A user name with no zero reaches the notice cut to 31 characters.
    std::memset(noZero.userName, 'z', sizeof noZero.userName);
    const std::string bytes = listOf(5, 1, {noZero});
    ASSERT_TRUE(list.ProcessNewUserList(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(std::string(notices.back().first.userName), std::string(31, 'z'));
}

}  // namespace
}  // namespace clinttest
