/*
 * Exercises the thread and mutex helpers. The sleep and time-stamp functions run against an
 * installed FakeClock, whose tick count shows how long each call claims to have taken. The thread
 * tests share one process-wide thread list, so their fixture checks that it is empty on entry and
 * drains it on exit, while a Work counter records how many routines finished. The mutex tests
 * drive a reentrant handle from several std::threads and check ownership, serialisation and the
 * state after close.
 */
#include "Common/VRXLib/Src/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace {

class FakeClockTest : public ::testing::Test {
protected:
    // The clock setting is process-wide, so TearDown uninstalls this fake one before the next test
    // runs.
    void SetUp() override { platform::setClock(&m_clock); }
    void TearDown() override { platform::setClock(nullptr); }
    platform::FakeClock m_clock{platform::SystemTime{2024, 3, 5, 12, 0, 0, 0, 0}, 1000};
};

struct SleepCase {
    uint32_t microseconds;
    uint32_t expectedMilliseconds;
};

TEST_F(FakeClockTest, SleepMicrosecondsSleepsWholeMilliseconds)
{
    // Sleeps round down to whole milliseconds: 1999 µs advances the tick count by 1, and anything
    // under 1000 µs advances it by 0.
    const SleepCase cases[] = {{0, 0}, {100, 0}, {999, 0}, {1000, 1}, {1999, 1}, {100000, 100}};
    for (const auto& c : cases) {
        const uint32_t before = platform::GetTickCount();
        SleepMicroseconds(c.microseconds);
        EXPECT_EQ(platform::GetTickCount() - before, c.expectedMilliseconds) << c.microseconds;
    }
}

TEST_F(FakeClockTest, SleepShortSleepsTenMilliseconds)
{
    const uint32_t before = platform::GetTickCount();
    SleepShort();
    EXPECT_EQ(platform::GetTickCount() - before, 10u);
}

struct StampCase {
    uint16_t hour, minute, second, millisecond;
    uint32_t expectedMilliseconds, expectedSeconds;
};

TEST_F(FakeClockTest, TimeStampCountsFromMidnightUtc)
{
    // Each stamp counts from midnight. For 12:34:56.789 that is 12*3600 + 34*60 + 56 = 45296
    // seconds, and 45296*1000 + 789 = 45296789 milliseconds.
    const StampCase cases[] = {
        {0, 0, 0, 0, 0, 0},
        {0, 0, 1, 250, 1250, 1},
        {12, 34, 56, 789, 45296789, 45296},
        {23, 59, 59, 999, 86399999, 86399},
    };
    for (const auto& c : cases) {
        // Only the time of day varies between cases; the date fields stay fixed.
        platform::SystemTime now;
        now.year = 2024;
        now.month = 2;
        now.day = 29;
        now.dayOfWeek = 4;
        now.hour = c.hour;
        now.minute = c.minute;
        now.second = c.second;
        now.milliseconds = c.millisecond;
        m_clock.set(now);
        SystemTimeStamp stamp;
        GetSystemTimeStamp(&stamp);
        EXPECT_EQ(stamp.milliseconds, c.expectedMilliseconds) << c.hour << ":" << c.minute;
        EXPECT_EQ(stamp.seconds, c.expectedSeconds) << c.hour << ":" << c.minute;
    }
}

TEST_F(FakeClockTest, TimeStampWrapsAtMidnight)
{
    m_clock.set(platform::SystemTime{2024, 12, 2, 31, 23, 59, 59, 999});
    // Two milliseconds past 23:59:59.999 is 00:00:00.001, so the stamp restarts at 1 ms and 0 s
    // rather than counting on past a day.
    m_clock.advance(2);
    SystemTimeStamp stamp;
    GetSystemTimeStamp(&stamp);
    EXPECT_EQ(stamp.milliseconds, 1u);
    EXPECT_EQ(stamp.seconds, 0u);
}

struct Work {
    std::atomic<int> done{0};
};

// The thread list is process-wide: every test leaves it empty.
class ThreadListTest : public ::testing::Test {
protected:
    // Stops at once if an earlier test left threads behind, since the counts checked below assume
    // a fresh list.
    void SetUp() override { ASSERT_EQ(ThreadListCount(), 0); }
    // Also after a failed assertion: no thread outlives the fixture's work record.
    void TearDown() override
    {
        ::testing::internal::CaptureStdout();
        // The output is captured and dropped, so announcements for named threads never reach the
        // test log.
        WaitForAllThreads();
        (void)::testing::internal::GetCapturedStdout();
    }
    // Every routine gets this by pointer and bumps done when it completes. The teardown wait keeps
    // it alive until they have all ended.
    Work work;
};

TEST_F(ThreadListTest, WaitOnEmptyListPrintsNothing)
{
    ::testing::internal::CaptureStdout();
    WaitForAllThreads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

unsigned slowRoutine(void* argument)
{
    // Not a timing assertion: it only makes the wait have something to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    static_cast<Work*>(argument)->done.fetch_add(1);
    return 7;
}

// Wraps the routine as a void-returning procedure, so the other BeginNamedThread overload is
// covered too.
void slowProc(void* argument)
{
    slowRoutine(argument);
}

TEST_F(ThreadListTest, WaitsForEveryThreadAndAnnouncesNamedOnes)
{
    static const char kHighScore[] = "PutHighScore";
    static const char kListener[] = "Listener";
    EXPECT_NE(BeginNamedThread(slowRoutine, &work, kHighScore), 0u);
    EXPECT_NE(BeginNamedThread(slowProc, &work, nullptr), 0u);
    EXPECT_NE(CreateNamedThread(slowRoutine, &work, kListener, 1), 0u);
    EXPECT_NE(CreateNamedThread(slowRoutine, &work, nullptr, 0), 0u);
    // Four threads are running, two of them named. Only the named ones print a line during the
    // wait below, one each.
    EXPECT_EQ(ThreadListCount(), 4);

    ::testing::internal::CaptureStdout();
    WaitForAllThreads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Waiting for a thread to finish\nWaiting for a thread to finish\n");
    EXPECT_EQ(work.done.load(), 4);
    EXPECT_EQ(ThreadListCount(), 0);
}

TEST_F(ThreadListTest, UnnamedThreadIsWaitedForSilently)
{
    ASSERT_NE(BeginNamedThread(slowRoutine, &work, nullptr), 0u);
    ::testing::internal::CaptureStdout();
    WaitForAllThreads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(work.done.load(), 1);
}

TEST_F(ThreadListTest, EndedThreadsKeepTheirRecords)
{
    ASSERT_NE(BeginNamedThread(slowProc, &work, "first"), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Spins in real time, bounded by the deadline, until the first routine has finished, so the
    // next start finds an ended thread.
    while (work.done.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(work.done.load(), 1);
    // Starting another one reaps the ended thread but keeps its record.
    ASSERT_NE(BeginNamedThread(slowProc, &work, "second"), 0u);
    // Both records stay in the list: the wait below still announces the ended "first" thread.
    EXPECT_EQ(ThreadListCount(), 2);
    ::testing::internal::CaptureStdout();
    WaitForAllThreads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Waiting for a thread to finish\nWaiting for a thread to finish\n");
    EXPECT_EQ(work.done.load(), 2);
}

TEST_F(ThreadListTest, WorkerRecordLeavesTheListWhenItsRoutineReturns)
{
    // Many short workers, some ending before their start has returned.
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(BeginWorkerThread(+[](void* argument) -> unsigned {
            static_cast<Work*>(argument)->done.fetch_add(1);
            return 0;
        }, &work, "Worker"), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until all 50 routines have run and each worker has taken its own record out of the
    // list; no WaitForAllThreads is needed.
    while ((work.done.load() < 50 || ThreadListCount() != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(work.done.load(), 50);
    EXPECT_EQ(ThreadListCount(), 0);
    // A null routine is refused with 0.
    EXPECT_EQ(BeginWorkerThread(nullptr, nullptr, "x"), 0u);
}

TEST_F(ThreadListTest, NullRoutineStartsNothing)
{
    // The casts select each BeginNamedThread overload, since a bare nullptr would be ambiguous
    // between the two pointer types.
    EXPECT_EQ(BeginNamedThread(static_cast<VRXThreadRoutine>(nullptr), nullptr, "x"), 0u);
    EXPECT_EQ(BeginNamedThread(static_cast<VRXThreadProc>(nullptr), nullptr, "x"), 0u);
    EXPECT_EQ(CreateNamedThread(nullptr, nullptr, "x", 1), 0u);
    EXPECT_EQ(ThreadListCount(), 0);
}

TEST(MutexHandle, ReentrantForOwnerAndOnlyOwnerReleases)
{
    VRXMutexHandle mutex = 0;
    ASSERT_NE(CreateMutexHandle(&mutex), 0u);
    // After two waits by the owner, two releases below return 1 before a third finds the mutex
    // unowned.
    EXPECT_EQ(WaitMutex(&mutex), 0);
    EXPECT_EQ(WaitMutex(&mutex), 0);

    int releasedByOther = -1;
    // A thread that does not own the mutex cannot release it and gets 0.
    std::thread other([&] { releasedByOther = ReleaseMutexHandle(&mutex); });
    other.join();
    EXPECT_EQ(releasedByOther, 0);

    EXPECT_EQ(ReleaseMutexHandle(&mutex), 1);
    EXPECT_EQ(ReleaseMutexHandle(&mutex), 1);
    EXPECT_EQ(ReleaseMutexHandle(&mutex), 0);  // no longer owned
    EXPECT_EQ(CloseMutexHandle(&mutex), 1);
}

TEST(MutexHandle, SerialisesThreads)
{
    VRXMutexHandle mutex = 0;
    ASSERT_NE(CreateMutexHandle(&mutex), 0u);
    // Four threads of 1000 increments reach 4000 only if WaitMutex admits one thread at a time; a
    // lost update would leave less.
    int counter = 0;  // plain: only the mutex protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // An ASSERT inside the lambda only returns from that thread's body, while still
                // recording the failure.
                ASSERT_EQ(WaitMutex(&mutex), 0);
                ++counter;
                ASSERT_EQ(ReleaseMutexHandle(&mutex), 1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
    CloseMutexHandle(&mutex);
}

TEST(MutexHandle, CloseZeroesTheVariableAndRefusesLaterUse)
{
    VRXMutexHandle mutex = 0;
    const VRXMutexHandle created = CreateMutexHandle(&mutex);
    ASSERT_NE(created, 0u);
    EXPECT_EQ(mutex, created);
    EXPECT_EQ(CloseMutexHandle(&mutex), 1);
    EXPECT_EQ(mutex, 0u);

    // A copy of a closed handle's value is refused by every call, and CloseMutexHandle still
    // zeroes the variable.
    VRXMutexHandle stale = created;
    EXPECT_EQ(WaitMutex(&stale), -1);
    EXPECT_EQ(ReleaseMutexHandle(&stale), 0);
    EXPECT_EQ(CloseMutexHandle(&stale), 0);
    EXPECT_EQ(stale, 0u);
    EXPECT_EQ(CloseMutexHandle(&mutex), 0);
    // Null pointers get the same refusal codes as a stale handle.
    EXPECT_EQ(WaitMutex(nullptr), -1);
    EXPECT_EQ(CloseMutexHandle(nullptr), 0);
}

TEST(MutexHandle, DistinctHandles)
{
    VRXMutexHandle a = 0, b = 0;
    ASSERT_NE(CreateMutexHandle(&a), 0u);
    ASSERT_NE(CreateMutexHandle(&b), 0u);
    // Two creations yield different handle values.
    EXPECT_NE(a, b);
    CloseMutexHandle(&a);
    CloseMutexHandle(&b);
}

}  // namespace
