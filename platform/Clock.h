// Time source for tick counts, wall-clock time and sleeps. Tests install a fake clock so
// that long waits (60 s time-outs, heartbeats) run at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Wall-clock time in UTC, as the Windows SYSTEMTIME fields.
struct SystemTime {
    uint16_t year = 1970, month = 1, dayOfWeek = 4, day = 1;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickCount() = 0;          // milliseconds since an arbitrary start, wraps
    virtual SystemTime systemTimeUtc() = 0;
    virtual SystemTime localTime() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;  // 0 gives up the time slice
};

// The clock in use (the real one unless a test replaced it).
Clock& clock();
// Install a clock (nullptr restores the real one). Not thread-safe against
// concurrent use: tests install it before the code under test runs.
void setClock(Clock* replacement);
// True while the real clock is installed.
bool usingRealClock();

// Fake clock for tests: time stands still until sleep() or advance() moves it.
//
// Timed waits (AutoResetEvent::wait, Thread::join, timedWait) under a fake clock wait in
// short real slices and end when the fake time has moved past their deadline, so a
// 60-second time-out takes no real time once something advances the clock (a sleep on
// any thread, or advance() from the test). With setWaitsAdvance(true) a timed wait that
// sees no signal within one real slice moves the clock to its own deadline itself, as
// a sleep would; that suits code whose idle loops should race through fake time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(SystemTime start = {}, uint32_t startTick = 0);
    uint32_t tickCount() override;
    SystemTime systemTimeUtc() override;
    SystemTime localTime() override { return systemTimeUtc(); }
    void sleep(uint32_t milliseconds) override { advance(milliseconds); }
    void advance(uint64_t milliseconds);
    void set(SystemTime now);

    void setWaitsAdvance(bool on) { m_waitsAdvance.store(on); }
    bool waitsAdvance() const { return m_waitsAdvance.load(); }

private:
    // Atomic: the code under test reads and sleeps on its own threads while the test
    // advances the clock.
    std::atomic<uint64_t> m_tick;
    std::atomic<int64_t> m_epochMs;  // UTC milliseconds since 1970
    std::atomic<bool> m_waitsAdvance{false};
};

// Conversions between SystemTime and UTC milliseconds since 1970 (proleptic Gregorian).
SystemTime systemTimeFromEpochMs(int64_t epochMs);
int64_t epochMsFromSystemTime(const SystemTime& time);

// Shorthands over clock().
inline uint32_t GetTickCount() { return clock().tickCount(); }
inline void Sleep(uint32_t milliseconds) { clock().sleep(milliseconds); }

}  // namespace platform
