/*
 * Supplies the process clock: tick counts from steady_clock, wall time from system_clock, and
 * sleeps through std::this_thread. clock() returns the clock installed by setClock, or a
 * never-destroyed RealClock when none is installed. SystemTime and UTC milliseconds convert both
 * ways through the chrono calendar types. FakeClock keeps an atomic tick counter and an atomic
 * epoch-millisecond counter, and advance() moves both of them together.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <new>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono;

// Shifts tm_year by 1900 and tm_mon from 0-based to 1-based; tm_wday already counts 0 as Sunday,
// as dayOfWeek does.
SystemTime fromTm(const std::tm& tm, unsigned milliseconds) {
    SystemTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    t.second = static_cast<uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>(milliseconds);
    return t;
}

class RealClock final : public Clock {
public:
    uint32_t tickCount() override {
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        // Only the low 32 bits are kept, so the count wraps every 2^32 ms (about 49.7 days).
        // Callers must compare ticks by unsigned difference.
        return static_cast<uint32_t>(static_cast<uint64_t>(ms));
    }
    SystemTime systemTimeUtc() override {
        return systemTimeFromEpochMs(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    SystemTime localTime() override {
        auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        std::time_t seconds = static_cast<std::time_t>(now / 1000);
        std::tm tm{};
        // When localtime_r cannot convert, the result falls back to UTC.
        if (!localtime_r(&seconds, &tm)) return systemTimeFromEpochMs(now);
        return fromTm(tm, static_cast<unsigned>(now % 1000));
    }
    void sleep(uint32_t ms) override {
        // A zero wait gives up the time slice instead of sleeping.
        if (ms == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(milliseconds(ms));
    }
};

// Never destroyed, and in static storage rather than on the heap: a library's thread that
// still runs while the process exits keeps reading the clock after the destructors of
// ordinary globals have run, and an unloaded library leaves no block behind.
RealClock& realClock() {
    alignas(RealClock) static unsigned char storage[sizeof(RealClock)];
    // The function-local static is initialised once, even when first calls race on several
    // threads.
    static RealClock* instance = new (storage) RealClock;
    return *instance;
}

// Null means the real clock is in use.
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& clock() {
    // The acquire load pairs with the release store in setClock, so a clock built before it was
    // installed is seen fully constructed.
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

void setClock(Clock* replacement) { g_clock.store(replacement, std::memory_order_release); }

bool usingRealClock() { return g_clock.load(std::memory_order_acquire) == nullptr; }

SystemTime systemTimeFromEpochMs(int64_t epochMs) {
    // Floor division so that times before 1970 still land on the right day.
    int64_t days = epochMs / 86'400'000;
    // Example: epochMs -1 gives days 0 and rest -1, which becomes rest 86'399'999 and days -1,
    // that is 1969-12-31 23:59:59.999.
    int64_t rest = epochMs % 86'400'000;
    if (rest < 0) {
        rest += 86'400'000;
        --days;
    }
    sys_days day{std::chrono::days{days}};
    year_month_day ymd{day};
    SystemTime t;
    t.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    t.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
    // c_encoding counts Sunday as 0, so day 0 (1970-01-01) gives 4, which matches the struct's
    // default.
    t.dayOfWeek = static_cast<uint16_t>(weekday{day}.c_encoding());
    // rest lies in [0, 86'400'000), so the hour is 0..23.
    t.hour = static_cast<uint16_t>(rest / 3'600'000);
    t.minute = static_cast<uint16_t>(rest / 60'000 % 60);
    t.second = static_cast<uint16_t>(rest / 1000 % 60);
    t.milliseconds = static_cast<uint16_t>(rest % 1000);
    return t;
}

int64_t epochMsFromSystemTime(const SystemTime& time) {
    // dayOfWeek is not read; only the date and time-of-day fields count.
    year_month_day ymd{year{time.year}, month{time.month}, day{time.day}};
    int64_t days = sys_days{ymd}.time_since_epoch().count();
    // Example: 1970-01-02 01:00:00.000 gives 1 * 86'400'000 + 3'600'000 = 90'000'000.
    return days * 86'400'000 + int64_t{time.hour} * 3'600'000 + int64_t{time.minute} * 60'000 +
           int64_t{time.second} * 1000 + time.milliseconds;
}

FakeClock::FakeClock(SystemTime start, uint32_t startTick)
    : m_tick(startTick), m_epochMs(epochMsFromSystemTime(start)) {}

uint32_t FakeClock::tickCount() { return static_cast<uint32_t>(m_tick.load()); }

SystemTime FakeClock::systemTimeUtc() { return systemTimeFromEpochMs(m_epochMs.load()); }

// The tick and the wall time move by the same amount, so intervals measured either way agree.
void FakeClock::advance(uint64_t milliseconds) {
    m_tick.fetch_add(milliseconds);
    m_epochMs.fetch_add(static_cast<int64_t>(milliseconds));
}

// Only the wall time jumps; the tick keeps its value, so tick-based time-outs do not notice the
// change.
void FakeClock::set(SystemTime now) { m_epochMs.store(epochMsFromSystemTime(now)); }

}  // namespace platform
