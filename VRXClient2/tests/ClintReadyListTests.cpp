// The room's ready list: single records and whole lists of the target room only, the
// game told of each, the answer word set for the waits, 256 records at most.
#include "VRXClient2/VRXReadyListObject.h"

#include "Common/VRXLib/Src/VRXStatus.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t kRoom = 4;

ReadyRecord record(uint32_t commId, uint32_t userId, uint16_t ready, uint16_t master)
{
    return ReadyRecord{commId, userId, ready, master};
}

std::vector<uint8_t> list(const std::vector<ReadyRecord>& records, uint32_t count)
{
    std::vector<uint8_t> bytes(4 + records.size() * sizeof(ReadyRecord));
    std::memcpy(bytes.data(), &count, 4);
    if (!records.empty())
        std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(ReadyRecord));
    return bytes;
}

struct Told {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    // The records the list held while each call ran.
    std::vector<std::size_t> heldDuringCalls;
    const VRXReadyListObject* list = nullptr;
    static void callback(void* context, uint32_t userId, uint32_t flags)
    {
        auto* told = static_cast<Told*>(context);
        told->calls.emplace_back(userId, flags);
        if (told->list)
            told->heldDuringCalls.push_back(told->list->Records().size());
    }
};

class ReadyList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ready.SetReadyListTarget(1, kRoom);
        ready.SetReadyCallback(&Told::callback, &told);
        told.list = &ready;
        ready.OwnUserId = 11;
        ready.Answer = VRXReadyListObject::kAnswerAwaited;
    }
    std::mutex lock;
    VRXReadyListObject ready{lock};
    Told told;
};

TEST_F(ReadyList, SingleRecordsOfTheTargetRoom)
{
    EXPECT_EQ(ready.CountReadyPlayers(), VRX_NO_READIED_USERS);
    struct Row {
        ReadyRecord record;
        int32_t result;
        int32_t answer;
        int32_t count;
        std::size_t calls;
    } rows[] = {
        {record(kRoom, 12, 1, 0), VRX_OK, 0, 1, 1},      // another user: no answer
        {record(kRoom + 1, 11, 1, 1), 1, 0, 1, 1},       // another room: ignored
        {record(kRoom, 0, 1, 0), 1, 0, 1, 1},            // user 0: ignored
        {record(kRoom, 11, 1, 1), VRX_OK, 1, 2, 2},      // own record: the answer
        {record(kRoom, 12, 0, 0), VRX_OK, 1, 1, 3},      // replaced, not added
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record.userId);
        EXPECT_EQ(ready.ChangeUserReadyForGame(row.record), row.result);
        EXPECT_EQ(ready.Answer.load(), row.answer);
        EXPECT_EQ(ready.CountReadyPlayers(), row.count);
        EXPECT_EQ(told.calls.size(), row.calls);
    }
    EXPECT_EQ(told.calls[1], (std::pair<uint32_t, uint32_t>{11, 0x300}));
    EXPECT_EQ(ready.Records().size(), 2u);
}

// The game hears of a new user before the user is counted; a replaced record is already
// in place when the game hears of it.
TEST_F(ReadyList, NewUsersAreCountedAfterTheGameHearsOfThem)
{
    const ReadyRecord rows[] = {record(kRoom, 12, 1, 0), record(kRoom, 13, 0, 0), record(kRoom, 12, 0, 1)};
    for (const ReadyRecord& row : rows)
        ASSERT_EQ(ready.ChangeUserReadyForGame(row), VRX_OK);
    EXPECT_EQ(told.heldDuringCalls, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(ready.Records().size(), 2u);
    EXPECT_EQ(told.calls.back(), (std::pair<uint32_t, uint32_t>{12, 0x100}));

    // Pointed at another room while the game's callback runs (the game's thread entering a
    // room): the record of the room left is not kept.
    told.list = nullptr;
    ready.SetReadyCallback(
        [](void* context, uint32_t, uint32_t) { static_cast<VRXReadyListObject*>(context)->SetReadyListTarget(1, 9); },
        &ready);
    ASSERT_EQ(ready.ChangeUserReadyForGame(record(kRoom, 14, 1, 0)), VRX_OK);
    EXPECT_TRUE(ready.Records().empty());
}

TEST_F(ReadyList, TwoHundredFiftySixUsersAtMost)
{
    for (uint32_t user = 100; user < 356; ++user)
        ASSERT_EQ(ready.ChangeUserReadyForGame(record(kRoom, user, 1, 0)), VRX_OK);
    EXPECT_EQ(ready.ChangeUserReadyForGame(record(kRoom, 999, 1, 0)), VRX_TOO_MANY_USERS);
    EXPECT_EQ(ready.CountReadyPlayers(), 256);
    EXPECT_EQ(ready.ChangeUserReadyForGame(record(kRoom, 11, 1, 0)), VRX_TOO_MANY_USERS);
    EXPECT_EQ(ready.Answer.load(), 1);  // the own record answers even so
}

TEST_F(ReadyList, WholeListsOfTheTargetRoomOnly)
{
    uint32_t readyCount = 0, master = 0;
    // Another room's list (a stale answer) changes nothing and ends no wait.
    auto stale = list({record(kRoom + 9, 5, 1, 1)}, 1);
    EXPECT_FALSE(ready.ProcessReadyList(stale.data(), static_cast<uint32_t>(stale.size()), readyCount, master));
    EXPECT_EQ(ready.Answer.load(), 0);
    EXPECT_TRUE(told.calls.empty());

    // Hostile rows: a body shorter than the count word, no body.
    auto hostile = list({record(kRoom, 5, 1, 1)}, 1000);
    EXPECT_FALSE(ready.ProcessReadyList(hostile.data(), 3, readyCount, master));
    EXPECT_FALSE(ready.ProcessReadyList(nullptr, 100, readyCount, master));
    EXPECT_EQ(ready.Answer.load(), 0);

    // A count beyond the bytes: the records the length holds are kept, and the wait ends.
    EXPECT_TRUE(ready.ProcessReadyList(hostile.data(), static_cast<uint32_t>(hostile.size()), readyCount, master));
    EXPECT_EQ(ready.Answer.load(), 1);
    EXPECT_EQ(told.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0x300}}));
    EXPECT_EQ(ready.CountReadyPlayers(), 1);
    EXPECT_EQ(master, 5u);
    told.calls.clear();
    ready.Answer = VRXReadyListObject::kAnswerAwaited;

    // Nobody ready yet: one call per record.
    auto nobody = list({record(kRoom, 11, 0, 1), record(kRoom, 12, 0, 0)}, 2);
    EXPECT_TRUE(ready.ProcessReadyList(nobody.data(), static_cast<uint32_t>(nobody.size()), readyCount, master));
    EXPECT_EQ(readyCount, 0u);
    EXPECT_EQ(master, 11u);
    EXPECT_EQ(ready.Answer.load(), 1);
    EXPECT_EQ(told.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 0x100}, {12, 0}}));
    EXPECT_EQ(ready.CountReadyPlayers(), 0);

    // More than 256 records: the first 256 are kept.
    std::vector<ReadyRecord> many;
    for (uint32_t user = 1; user <= 300; ++user)
        many.push_back(record(kRoom, user, 1, 0));
    auto big = list(many, 300);
    EXPECT_TRUE(ready.ProcessReadyList(big.data(), static_cast<uint32_t>(big.size()), readyCount, master));
    EXPECT_EQ(ready.CountReadyPlayers(), 256);
    EXPECT_EQ(readyCount, 256u);
}

}  // namespace
