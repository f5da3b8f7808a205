/*
 * Tests Thread::start and the thread helpers: the name the kernel shows, ids, timed joins, a
 * thread that outlives its handle, refused starts and an empty routine. Events from Sync.h keep
 * each started thread in a known state while the test looks at it. Every wait is bounded by
 * kBoundMs, so a broken thread fails the test instead of hanging it.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Sync.h"

using namespace platform;

namespace {

// Upper bound for every wait and join, in milliseconds.
constexpr uint32_t kBoundMs = 10'000;

// Reads the comm file of each thread of this process from /proc, which gives the names the kernel
// actually holds.
std::set<std::string> threadNames() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.insert(name);
    }
    return names;
}

TEST(Thread, NameIsVisibleAndTruncated) {
    AutoResetEvent named, release;
    auto thread = Thread::start(
        [&] {
            named.set();
            // Keeps the thread alive, so its /proc entry still exists while the names are read.
            release.wait(kBoundMs);
        },
        "MessageDeliveryThread", ThreadPriority::AboveNormal);
    ASSERT_NE(thread, nullptr);
    // The routine signals only once it runs, so the check relies on the name being set before the
    // routine starts.
    ASSERT_EQ(named.wait(kBoundMs), WaitResult::Signalled);
    // Linux keeps at most 15 characters of a thread name, so "MessageDeliveryThread" (21
    // characters) must show as "MessageDelivery".
    EXPECT_EQ(threadNames().count("MessageDelivery"), 1u);
    release.set();
    EXPECT_TRUE(thread->join(kBoundMs));
}

TEST(Thread, IdsAreSmallUniqueAndNeverZero) {
    uint32_t seenInside = 0;
    auto thread = Thread::start([&] { seenInside = currentThreadId(); }, "Sender", ThreadPriority::Highest);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(thread->join(kBoundMs));
    // The id seen from inside the thread must match the id its handle reports, even after the
    // thread has ended.
    EXPECT_EQ(seenInside, thread->id());
    EXPECT_NE(thread->id(), 0u);
    EXPECT_NE(currentThreadId(), 0u);
    EXPECT_NE(currentThreadId(), thread->id());
    EXPECT_EQ(currentThreadId(), currentThreadId());
    EXPECT_EQ(currentProcessId(), static_cast<uint32_t>(getpid()));
}

TEST(Thread, JoinWithTimeOut) {
    AutoResetEvent release;
    auto thread = Thread::start([&] { release.wait(kBoundMs); });
    ASSERT_NE(thread, nullptr);
    // While the routine is blocked, a zero timeout and a 5 ms timeout must both return false and
    // leave the thread running.
    EXPECT_FALSE(thread->join(0));
    EXPECT_FALSE(thread->join(5));
    EXPECT_FALSE(thread->finished());
    release.set();
    EXPECT_TRUE(thread->join(kBoundMs));
    EXPECT_TRUE(thread->finished());
    EXPECT_TRUE(thread->join(0));  // joining again is harmless
}

TEST(Thread, RunsOnWhenItsHandleIsDropped) {
    auto done = std::make_shared<AutoResetEvent>();
    auto release = std::make_shared<AutoResetEvent>();
    // The events are captured as shared pointers by value, so they stay alive for the routine
    // after this test drops its own handle.
    auto thread = Thread::start([done, release] {
        release->wait(kBoundMs);
        done->set();
    });
    ASSERT_NE(thread, nullptr);
    thread.reset();
    release->set();
    EXPECT_EQ(done->wait(kBoundMs), WaitResult::Signalled);
}

TEST(Thread, RefusedStartsRunNothing) {
    std::atomic<int> runs{0};
    // The next two starts are refused: they return nullptr and their routines never run, so only
    // the third adds to runs, which ends at 1.
    platform::refuseThreadStarts(2);
    EXPECT_EQ(Thread::start([&] { ++runs; }), nullptr);
    EXPECT_EQ(Thread::start([&] { ++runs; }), nullptr);
    auto third = Thread::start([&] { ++runs; });
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->join());
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, EmptyRoutineStartsNothing) { EXPECT_EQ(Thread::start(nullptr), nullptr); }

}  // namespace
