// Waiting on a condition variable with a time-out measured by the replaceable clock.
// Under the real clock this is a plain wait_for; under a replaced clock the wait runs in
// short real slices and ends once that clock's tick count has moved past the deadline
// (see FakeClock for how the fake time moves).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"

namespace platform {

namespace detail {
// Called between slices of a wait under a replaced clock; lets a FakeClock that is asked
// to do so move itself to the deadline. `elapsed` and `limit` in clock milliseconds.
void idleWaitSlice(Clock& clock, uint32_t elapsed, uint32_t limit);
inline constexpr std::chrono::milliseconds kWaitSlice{1};
}  // namespace detail

// Waits until pred() holds or `milliseconds` have passed (0xFFFFFFFF: no limit).
// Returns pred() at the end, as std::condition_variable::wait_for does.
template <class Predicate>
bool timedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               uint32_t milliseconds, Predicate pred) {
    if (pred()) return true;
    if (milliseconds == 0xFFFFFFFFu) {
        cv.wait(lock, pred);
        return true;
    }
    if (milliseconds == 0) return false;
    if (usingRealClock()) return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), pred);

    Clock& c = clock();
    const uint32_t start = c.tickCount();
    for (;;) {
        uint32_t elapsed = c.tickCount() - start;
        if (elapsed >= milliseconds) return pred();
        if (cv.wait_for(lock, detail::kWaitSlice, pred)) return true;
        elapsed = c.tickCount() - start;
        if (elapsed < milliseconds) {
            lock.unlock();
            detail::idleWaitSlice(c, elapsed, milliseconds);
            lock.lock();
        }
        if (pred()) return true;
    }
}

}  // namespace platform
