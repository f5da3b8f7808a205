// The room's slot list: nodes below 2 GiB reached through a 32-bit head word, updates and
// whole lists of its own room only, the nodes of a left room, a pool of 256 nodes.
#include "VRXClient2/SlotList.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kRoom = 7;

SlotRecord slot(uint32_t commId, uint32_t userId, uint32_t position, uint16_t flag)
{
    SlotRecord record{};
    record.words[0] = commId;
    record.words[1] = userId;
    record.words[2] = position;
    record.value = flag;
    return record;
}

// The user ids from the head forwards, and checked backwards from the tail.
std::vector<uint32_t> walk(const SlotList& list)
{
    std::vector<uint32_t> forwards;
    const SlotInfo* last = nullptr;
    for (const SlotInfo* node = SlotListHead(list.HeadWord()); node; node = node->next) {
        EXPECT_EQ(node->previous, last);
        forwards.push_back(node->userId);
        last = node;
    }
    std::vector<uint32_t> backwards;
    for (const SlotInfo* node = last; node; node = node->previous)
        backwards.insert(backwards.begin(), node->userId);
    EXPECT_EQ(forwards, backwards);
    return forwards;
}

TEST(SlotList, UpdatesAddRemoveAndIgnoreDuplicatesAndOtherRooms)
{
    SlotList list;
    ASSERT_EQ(SlotListHead(list.HeadWord()), list.Head());
    EXPECT_EQ(list.Update(slot(kRoom, 1, 10, 1)), SlotList::Change::Ignored);  // in no room yet
    list.MoveTo(kRoom);
    struct Row {
        SlotRecord record;
        SlotList::Change change;
        std::vector<uint32_t> after;
    } rows[] = {
        {slot(kRoom, 1, 10, 1), SlotList::Change::Added, {1}},
        {slot(kRoom, 2, 20, 1), SlotList::Change::Added, {2, 1}},
        {slot(kRoom, 3, 30, 1), SlotList::Change::Added, {3, 2, 1}},
        {slot(kRoom, 2, 99, 1), SlotList::Change::Duplicate, {3, 2, 1}},  // keeps slot 20
        {slot(kRoom, 2, 0, 0), SlotList::Change::Deleted, {3, 1}},         // from the middle
        {slot(kRoom, 4, 0, 0), SlotList::Change::Ignored, {3, 1}},         // not listed, flag 0
        {slot(kRoom + 1, 5, 1, 1), SlotList::Change::Ignored, {3, 1}},     // another room
        {slot(kRoom, 3, 0, 0), SlotList::Change::Deleted, {1}},            // the head
        {slot(kRoom, 1, 0, 0), SlotList::Change::Deleted, {}},             // the last
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record.words[1]);
        EXPECT_EQ(list.Update(row.record), row.change);
        EXPECT_EQ(walk(list), row.after);
        if (row.change == SlotList::Change::Duplicate) {
            EXPECT_EQ(list.Head()->next->slot, 20u);
        }
    }
}

// A whole list is taken only when its first record is of the list's room, and then only
// its records of that room, in reverse order, after the nodes held; an empty list changes
// nothing.
TEST(SlotList, WholeListsOfTheListsRoomReplaceTheNodesInReverse)
{
    const SlotRecord otherRoomFirst[] = {slot(kRoom + 1, 1, 1, 1), slot(kRoom, 2, 2, 1)};
    const SlotRecord own[] = {slot(kRoom, 1, 1, 1), slot(kRoom, 2, 2, 1)};
    const SlotRecord mixed[] = {slot(kRoom, 5, 5, 1), slot(kRoom + 1, 6, 6, 1), slot(kRoom, 7, 7, 0)};
    const SlotRecord otherRoom[] = {slot(kRoom + 1, 8, 8, 1)};
    struct Row {
        const char* what;
        const SlotRecord* records;
        uint32_t count;
        bool cleared, refused;
        std::vector<uint32_t> added, after;
    } rows[] = {
        {"empty slot list, first record of another room", otherRoomFirst, 2, false, true, {}, {}},
        {"the room's list into an empty slot list", own, 2, false, false, {1, 2}, {2, 1}},
        {"empty list: nothing changes", mixed, 0, false, false, {}, {2, 1}},
        {"another room's list while nodes are held", otherRoom, 1, false, true, {}, {2, 1}},
        {"the room's list with another room's record", mixed, 3, true, false, {5, 7}, {7, 5}},
    };
    SlotList list;
    list.MoveTo(kRoom);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint32_t> added;
        bool cleared = true, refused = false;
        list.Replace(row.records, row.count, cleared, refused, added);
        EXPECT_EQ(cleared, row.cleared);
        EXPECT_EQ(refused, row.refused);
        EXPECT_EQ(added, row.added);
        EXPECT_EQ(walk(list), row.after);
    }
    EXPECT_TRUE(list.Clear());
    EXPECT_EQ(walk(list), std::vector<uint32_t>{});
    EXPECT_FALSE(list.Clear());
}

// After a move to another room the nodes held are the left room's: shown with no room,
// refusing the left room's lists and updates, and dropped by DropLeft only.
TEST(SlotList, NodesOfALeftRoomAreShownWithNoRoomAndDroppedLater)
{
    const SlotRecord own[] = {slot(kRoom, 1, 1, 1)};
    const SlotRecord next[] = {slot(kRoom + 1, 2, 2, 1)};
    SlotList list;
    EXPECT_FALSE(list.DropLeft());
    list.MoveTo(kRoom);
    std::vector<uint32_t> added;
    bool cleared = false, refused = false;
    list.Replace(own, 1, cleared, refused, added);
    ASSERT_NE(list.HeadWord(), 0u);
    EXPECT_EQ(list.HeadWordFor(kRoom), list.HeadWord());
    EXPECT_EQ(list.HeadWordFor(kRoom + 1), 0u);

    for (const int32_t room : {kRoom + 1, kRoom}) {  // away and back again
        SCOPED_TRACE(room);
        list.MoveTo(room);
        EXPECT_EQ(walk(list), std::vector<uint32_t>{1});  // still there for a game walking them
        EXPECT_EQ(list.HeadWordFor(kRoom), 0u);
        EXPECT_EQ(list.HeadWordFor(room), 0u);
        EXPECT_EQ(list.Update(slot(kRoom, 3, 3, 1)), SlotList::Change::Ignored);
        list.Replace(own, 1, cleared, refused, added);
        EXPECT_TRUE(refused);
    }
    EXPECT_TRUE(list.DropLeft());
    EXPECT_EQ(walk(list), std::vector<uint32_t>{});
    EXPECT_FALSE(list.DropLeft());
    list.MoveTo(kRoom + 1);
    list.Replace(next, 1, cleared, refused, added);
    EXPECT_FALSE(refused);
    EXPECT_EQ(list.HeadWordFor(kRoom + 1), list.HeadWord());
}

TEST(SlotList, PoolHoldsTwoHundredFiftySixNodesBelowTwoGigabytes)
{
    SlotList list;
    list.MoveTo(kRoom);
    std::vector<SlotRecord> many;
    for (uint32_t user = 1; user <= 257; ++user)
        many.push_back(slot(kRoom, user, user, 1));
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(list.Update(many[i]), SlotList::Change::Added);
    EXPECT_EQ(list.Update(many[256]), SlotList::Change::Full);
    EXPECT_EQ(list.Count(), 256u);
    for (const SlotInfo* node = list.Head(); node; node = node->next)
        EXPECT_LT(reinterpret_cast<uintptr_t>(node), 0x80000000u);

    // A whole list of 257: 256 taken; a freed node is used again.
    std::vector<uint32_t> added;
    bool cleared = false, refused = false;
    list.Replace(many.data(), 257, cleared, refused, added);
    EXPECT_EQ(added.size(), 256u);
    EXPECT_EQ(list.Update(slot(kRoom, 1, 0, 0)), SlotList::Change::Deleted);
    EXPECT_EQ(list.Update(slot(kRoom, 999, 1, 1)), SlotList::Change::Added);
    EXPECT_EQ(list.Head()->userId, 999u);
}

}  // namespace
