/*
 * Tests the per-thread message queue: messages posted to a thread id are run only by that thread's
 * PumpOneWindowMessage. Each call runs one message, in posting order. A hook installed with
 * setMessagePumpHook runs on each pump.
 */
#include "platform/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Thread.h"

namespace {

TEST(MessagePump, EachThreadPumpsItsOwnMessagesInOrder)
{
    const uint32_t me = platform::currentThreadId();
    std::vector<uint32_t> seen;
    auto record = [&](const platform::WindowMessage& message) { seen.push_back(message.message); };
    std::thread other([&] {
        EXPECT_TRUE(platform::PostThreadMessage(me, {1, 0, 0, record}));
        EXPECT_TRUE(platform::PostThreadMessage(me, {2, 0, 0, record}));
        // This thread's own queue is empty: my messages stay mine.
        EXPECT_FALSE(platform::PumpOneWindowMessage());
    });
    other.join();
    // Both messages wait in this thread's queue until it pumps them, one per call.
    EXPECT_EQ(platform::PendingWindowMessages(me), 2u);
    EXPECT_TRUE(platform::PumpOneWindowMessage());
    EXPECT_EQ(seen, std::vector<uint32_t>{1});
    EXPECT_TRUE(platform::PumpOneWindowMessage());
    EXPECT_FALSE(platform::PumpOneWindowMessage());
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
    // Thread id 0 is refused, and DiscardWindowMessages then drops message 4 without running it.
    EXPECT_FALSE(platform::PostThreadMessage(0, {3, 0, 0, record}));
    platform::PostThreadMessage(me, {4, 0, 0, record});
    platform::DiscardWindowMessages();
    EXPECT_FALSE(platform::PumpOneWindowMessage());
}

int g_hookCalls = 0;

TEST(MessagePump, TheHookRunsOnEveryPump)
{
    g_hookCalls = 0;
    // The count reaches two although this test posts no message, so the hook runs whether or not a
    // message is pumped.
    platform::setMessagePumpHook([] { ++g_hookCalls; });
    platform::PumpOneWindowMessage();
    platform::PumpOneWindowMessage();
    platform::setMessagePumpHook(nullptr);
    EXPECT_EQ(g_hookCalls, 2);
}

}  // namespace
