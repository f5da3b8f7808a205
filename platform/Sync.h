// Locks and events shaped like the Windows ones the code was designed around.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Re-entrant lock for the holding thread (a Windows critical section).
class CriticalSection {
public:
    void enter() { m_mutex.lock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    void leave() { m_mutex.unlock(); }
    // BasicLockable, so std::lock_guard / std::unique_lock work.
    void lock() { enter(); }
    void unlock() { leave(); }

private:
    std::recursive_mutex m_mutex;
};

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
enum class WaitResult { Signalled, TimedOut };

// Auto-reset event: set() releases exactly one waiter (or the next one to wait);
// waiting consumes the signal. Waits use the replaceable clock's time base (see
// FakeClock in Clock.h for how a fake clock ends them).
class AutoResetEvent {
public:
    void set();
    void reset();
    WaitResult wait(uint32_t milliseconds = kInfinite);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

// Named auto-reset events: one object per name within the process (names compare
// exactly, as Windows kernel object names do). The object lives while anyone holds it.
// Other processes that open the same name get their own object: the events only pace
// the threads of one process, and two programs using the same libraries should not
// wake each other's threads. An empty name gives a fresh, unshared event.
std::shared_ptr<AutoResetEvent> openNamedEvent(const std::string& name);

}  // namespace platform
