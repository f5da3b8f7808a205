/*
 * Tests the one-slot reply handoff of cServerData across threads. BeginWaitingForReply opens the
 * slot; DeliverReply, called from another thread, fills it once and wakes WaitForReply;
 * EndWaitingForReply closes it. WaitForReply returns 0 for a reply, -1 when the server is marked
 * deleted, -2 on timeout and -51 when the cancel callback returns true. The fake clock lets the
 * timeout case run without a real wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VRXDll/cServerData.h"
#include "platform/Clock.h"

namespace {

struct Grant {
    MessageBuffer buffer;
};

// A header-only message with opcode 0x214, so byte 1 of its buffer is 0x14.
Grant grant()
{
    cMessage message;
    return Grant{MsgPack::BuildHeaderOnly(message, 0x214)};
}

TEST(ChannelReplyThreaded, AReplyFromAnotherThreadWakesTheOpener)
{
    cServerData server(0, 1);
    // Without BeginWaitingForReply, a delivery is refused.
    EXPECT_FALSE(server.DeliverReply(grant().buffer));  // nobody waits yet
    server.BeginWaitingForReply();
    std::thread deliverer([&] { EXPECT_TRUE(server.DeliverReply(grant().buffer)); });
    MessageBuffer reply;
    EXPECT_EQ(server.WaitForReply(20'000, &reply, nullptr, nullptr), 0);
    deliverer.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply[1], 0x14);
    // The slot takes one reply per wait; a second delivery is refused.
    EXPECT_FALSE(server.DeliverReply(grant().buffer));  // one reply per wait
    server.EndWaitingForReply();
    EXPECT_FALSE(server.IsWaitingForReply());
}

TEST(ChannelReplyThreaded, DeletingTheServerWakesTheOpener)
{
    auto server = std::make_shared<cServerData>(0, 1);
    server->BeginWaitingForReply();
    std::thread closer([server] { server->MarkDeleted(); });
    // MarkDeleted on another thread ends the wait with -1 long before its 20 s limit.
    EXPECT_EQ(server->WaitForReply(20'000, nullptr, nullptr, nullptr), -1);
    closer.join();
}

TEST(ChannelReplyThreaded, TimeOutAndCancelOnTheFakeClock)
{
    platform::FakeClock clock;
    // With waits advancing the fake clock, the 20 s timeout passes at once and shows up in
    // GetTickCount.
    clock.setWaitsAdvance(true);
    platform::setClock(&clock);
    cServerData server(0, 1);
    server.BeginWaitingForReply();
    const uint32_t before = platform::GetTickCount();
    EXPECT_EQ(server.WaitForReply(20'000, nullptr, nullptr, nullptr), -2);
    EXPECT_GE(platform::GetTickCount() - before, 20'000u);

    std::atomic<int> calls{0};
    // The cancel callback counts its calls and returns true on the third; WaitForReply calls it
    // while waiting and then returns -51.
    auto cancelOnThird = [](void* argument) { return ++*static_cast<std::atomic<int>*>(argument) == 3; };
    EXPECT_EQ(server.WaitForReply(20'000, nullptr, cancelOnThird, &calls), -51);
    EXPECT_EQ(calls.load(), 3);
    // The real clock is restored so later tests do not run on this one.
    platform::setClock(nullptr);
}

}  // namespace
