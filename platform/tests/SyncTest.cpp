/*
 * Tests the synchronisation wrappers. AutoResetEvent hands one signal to one waiter, and
 * openNamedEvent shares one event per exact name while any holder keeps it. Waits follow a
 * replaceable clock installed by setClock, and CriticalSection lets its holder enter again. kBound
 * caps each real-time hand-off, so a broken primitive fails its test instead of hanging it.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/Clock.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Real-time bound for every hand-off in these tests.
constexpr auto kBound = 10s;

TEST(AutoResetEvent, WaitConsumesTheSignal) {
    AutoResetEvent event;
    // A zero timeout polls without blocking.
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
    event.set();
    event.set();  // a second set before anyone waits adds nothing
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
    event.set();
    // reset clears the pending signal, so the timed wait expires.
    event.reset();
    EXPECT_EQ(event.wait(5), WaitResult::TimedOut);
}

TEST(AutoResetEvent, EachSetReleasesOneWaiter) {
    AutoResetEvent event;
    std::atomic<int> released{0};
    auto waiter = [&] {
        // The 20-second timeout is long enough that both waiters normally leave only through the
        // two sets.
        if (event.wait(20'000) == WaitResult::Signalled) ++released;
    };
    std::thread a(waiter), b(waiter);
    event.set();
    // Exactly one waiter gets through until the next set.
    for (auto until = std::chrono::steady_clock::now() + kBound;
         released < 1 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    // This extra pause gives a second waiter, if wrongly released, time to show up in the count.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(released, 1);
    event.set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
    // Each of the two sets was consumed by its waiter, so no signal is left pending.
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
}

TEST(NamedEvent, OneObjectPerNameWhileHeld) {
    auto first = openNamedEvent("MessageReady");
    auto second = openNamedEvent("MessageReady");
    auto other = openNamedEvent("SendMessageReady");
    // Equal names give the same shared object.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_NE(openNamedEvent("messageready"), first);  // names compare exactly

    auto done = std::async(std::launch::async, [&] { return second->wait(20'000); });
    first->set();
    ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(done.get(), WaitResult::Signalled);
    // Signalling one name does not touch another.
    EXPECT_EQ(other->wait(0), WaitResult::TimedOut);

    first->set();
    // This releases the shared handle, not the event's signal.
    first.reset();
    second.reset();
    // Gone with its last holder: a new object, without the old signal.
    EXPECT_EQ(openNamedEvent("MessageReady")->wait(0), WaitResult::TimedOut);
}

class FakeClockWait : public ::testing::Test {
protected:
    // Waits read time from the installed fake clock; TearDown puts back the default by passing
    // nullptr.
    void SetUp() override { setClock(&fake); }
    void TearDown() override { setClock(nullptr); }
    FakeClock fake;
};

TEST_F(FakeClockWait, TimedWaitEndsWhenFakeTimePasses) {
    AutoResetEvent event;
    auto done = std::async(std::launch::async, [&] {
        uint32_t start = fake.tickCount();
        WaitResult result = event.wait(60'000);
        // Fake ticks elapsed during the wait, as an unsigned difference.
        return std::pair{result, fake.tickCount() - start};
    });
    // Fake time moves in steps, as sleeping threads would move it, until the wait ends.
    for (auto until = std::chrono::steady_clock::now() + kBound;
         done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < until;)
        fake.advance(1000);
    ASSERT_EQ(done.wait_for(0ms), std::future_status::ready);
    auto [result, elapsed] = done.get();
    EXPECT_EQ(result, WaitResult::TimedOut);
    // The wait ends only once fake time has passed its 60000 ms timeout.
    EXPECT_GE(elapsed, 60'000u);
}

TEST_F(FakeClockWait, SignalArrivesWithoutFakeTimeMoving) {
    AutoResetEvent event;
    auto done = std::async(std::launch::async, [&] { return event.wait(1000); });
    event.set();
    ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(done.get(), WaitResult::Signalled);
    // The signal ends the wait while fake time stays at zero.
    EXPECT_EQ(fake.tickCount(), 0u);
}

TEST_F(FakeClockWait, WaitsCanMoveTheClockThemselves) {
    // With waits advancing the clock, a wait that nobody signals moves fake time by exactly its
    // timeout and returns without real delay.
    fake.setWaitsAdvance(true);
    AutoResetEvent event;
    auto done = std::async(std::launch::async, [&] { return event.wait(60'000); });
    ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(done.get(), WaitResult::TimedOut);
    EXPECT_EQ(fake.tickCount(), 60'000u);
}

TEST(CriticalSection, ReentrantForTheHolder) {
    CriticalSection section;
    section.enter();
    {
        std::lock_guard again(section);
        // The holder enters a third time; every enter needs its own leave.
        EXPECT_TRUE(section.tryEnter());
        section.leave();
    }
    auto tryElsewhere = [&] {
        // The try runs on another thread, where reentrancy does not apply.
        return std::async(std::launch::async, [&] {
            bool got = section.tryEnter();
            if (got) section.leave();
            return got;
        }).get();
    };
    // This thread still holds the section once after the inner enters were undone.
    EXPECT_FALSE(tryElsewhere());
    section.leave();
    EXPECT_TRUE(tryElsewhere());
}

}  // namespace
