// The queues between the library's threads: items keep their order, a send failure's
// purge takes out exactly one channel's items, and what is left is freed with the queue
// (the sanitizer build reports a leak otherwise).
#include <gtest/gtest.h>

#include "VRXDll/Runtime.h"

namespace {

std::unique_ptr<SendItem> item(uint64_t incarnation, uint32_t commId, int32_t serverId)
{
    auto made = std::make_unique<SendItem>();
    made->incarnation = incarnation;
    made->commId = commId;
    made->serverId = serverId;
    return made;
}

TEST(SendQueue, DiscardTakesOutOneChannelAndKeepsTheOrderOfTheRest)
{
    SendQueue queue;
    ASSERT_TRUE(queue.Push(item(1, 5, 0), "listnode"));
    ASSERT_TRUE(queue.Push(item(1, 6, 1), "listnode"));
    ASSERT_TRUE(queue.Push(item(1, 5, 2), "listnode"));
    ASSERT_TRUE(queue.Push(item(2, 5, 3), "listnode"));  // same comm id, another incarnation
    ASSERT_TRUE(queue.Push(item(1, 7, 4), "listnode"));
    EXPECT_TRUE(queue.Holds({1, 5}));
    EXPECT_EQ(queue.Discard({1, 5}), 2);
    EXPECT_FALSE(queue.Holds({1, 5}));
    EXPECT_EQ(queue.Count(), 3);
    auto head = queue.TakeHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->serverId, 1);
    EXPECT_EQ(queue.TakeHead()->serverId, 3);
    // One item stays queued: freed with the queue.
}

TEST(ItemQueue, EmptyQueueGivesNothing)
{
    ItemQueue<ReadItem> queue;
    EXPECT_EQ(queue.TakeHead(), nullptr);
    auto read = std::make_unique<ReadItem>();
    read->data.reset(static_cast<uint8_t*>(std::malloc(16)));
    ASSERT_TRUE(queue.Push(std::move(read), "cReadMessage"));
    EXPECT_EQ(queue.Count(), 1);
}

}  // namespace
