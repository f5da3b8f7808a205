/*
 * Tests the platform clock in four areas. First, epoch milliseconds and SystemTime must convert
 * both ways against a table of dates. Second, FakeClock must move only when advanced, slept or
 * set. Third, an installed clock must serve Sleep and GetTickCount. Finally, the real clock must
 * agree with std::chrono to within a minute.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform;

namespace {

// The fields run year, month, day, dayOfWeek, hour, minute, second, milliseconds; dayOfWeek counts
// from Sunday as 0, so 1970-01-01, a Thursday, is 4.
SystemTime at(uint16_t y, uint16_t mo, uint16_t d, uint16_t dow, uint16_t h, uint16_t mi, uint16_t s,
              uint16_t ms) {
    SystemTime t;
    t.year = y, t.month = mo, t.day = d, t.dayOfWeek = dow;
    t.hour = h, t.minute = mi, t.second = s, t.milliseconds = ms;
    return t;
}

void expectSame(const SystemTime& a, const SystemTime& b) {
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.dayOfWeek, b.dayOfWeek);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.milliseconds, b.milliseconds);
}

TEST(SystemTimeConversion, CalendarTable) {
    struct Case {
        int64_t epochMs;
        SystemTime time;
    } cases[] = {
        {0, at(1970, 1, 1, 4, 0, 0, 0, 0)},
        {1250, at(1970, 1, 1, 4, 0, 0, 1, 250)},
        {86'399'999, at(1970, 1, 1, 4, 23, 59, 59, 999)},
        {-1, at(1969, 12, 31, 3, 23, 59, 59, 999)},
        {951'782'400'000, at(2000, 2, 29, 2, 0, 0, 0, 0)},
        {2'147'483'648'000, at(2038, 1, 19, 2, 3, 14, 8, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epochMs);
        expectSame(systemTimeFromEpochMs(c.epochMs), c.time);
        EXPECT_EQ(epochMsFromSystemTime(c.time), c.epochMs);
    }
}

TEST(FakeClock, MovesOnlyWhenTold) {
    FakeClock fake(at(2024, 3, 9, 6, 23, 59, 59, 990), 0xFFFF'FFF0u);
    EXPECT_EQ(fake.tickCount(), 0xFFFF'FFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x1'0000'0010, which is kept as 0x10; the wall time moves by the same
    // 32 ms, from 23:59:59.990 to 00:00:00.022 on Sunday the 10th.
    fake.advance(0x20);  // the tick count wraps at 32 bits
    EXPECT_EQ(fake.tickCount(), 0x10u);
    expectSame(fake.systemTimeUtc(), at(2024, 3, 10, 0, 0, 0, 0, 22));
    fake.sleep(1000);
    EXPECT_EQ(fake.tickCount(), 0x10u + 1000);
    // set moves only the wall time, and localTime returns the set value unchanged.
    fake.set(at(2001, 1, 1, 1, 12, 0, 0, 0));  // wall time only
    EXPECT_EQ(fake.tickCount(), 0x10u + 1000);
    expectSame(fake.localTime(), at(2001, 1, 1, 1, 12, 0, 0, 0));
}

TEST(FakeClock, InstalledClockServesTheShorthands) {
    FakeClock fake;
    setClock(&fake);
    EXPECT_FALSE(usingRealClock());
    // The installed fake starts at tick 0 and minute 0, so a 60-second Sleep shows up in both
    // GetTickCount and the UTC minute.
    Sleep(60'000);
    EXPECT_EQ(GetTickCount(), 60'000u);
    EXPECT_EQ(platform::clock().systemTimeUtc().minute, 1);
    setClock(nullptr);
    EXPECT_TRUE(usingRealClock());
    // Passing nullptr puts back a real clock, not the fake that was removed.
    EXPECT_NE(&platform::clock(), static_cast<Clock*>(&fake));
}

TEST(RealClock, TellsTheSystemTime) {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    int64_t reported = epochMsFromSystemTime(platform::clock().systemTimeUtc());
    EXPECT_LT(std::llabs(reported - now), 60'000);
    SystemTime local = platform::clock().localTime();
    EXPECT_GE(local.year, 2020);
    uint32_t before = GetTickCount();
    // Sleep(0) must return; the following 2 ms sleep must move the real tick count by at least 2.
    Sleep(0);
    Sleep(2);
    EXPECT_GE(GetTickCount() - before, 2u);
}

}  // namespace
