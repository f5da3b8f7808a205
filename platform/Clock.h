// Time source for tick counts, wall-clock time and sleeps. Tests install a fake clock so
// that long waits (60 s time-outs, heartbeats) run at once.
#pragma once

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

// Fake clock for tests: time stands still until sleep() or advance() moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(SystemTime start = {}, uint32_t startTick = 0);
    uint32_t tickCount() override;
    SystemTime systemTimeUtc() override;
    SystemTime localTime() override { return systemTimeUtc(); }
    void sleep(uint32_t milliseconds) override { advance(milliseconds); }
    void advance(uint64_t milliseconds);
    void set(SystemTime now);

private:
    uint64_t m_tick;
    int64_t m_epochMs;  // UTC milliseconds since 1970
};

// Shorthands over clock().
inline uint32_t GetTickCount() { return clock().tickCount(); }
inline void Sleep(uint32_t milliseconds) { clock().sleep(milliseconds); }

}  // namespace platform
