// The pump of every wait and the wait itself. A wait sleeps in 10 ms steps, pumps one
// window message of the calling thread and calls the game's idle slot each step, and
// gives up after 60,000 ms. Room operations wait the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Dispatches at most one window message of the calling thread, then calls status slot 6
// (when registered) and returns its result (1 asks the wait to give up); 0 without it.
int32_t PumpAndIdle();

inline constexpr uint32_t kWaitStepMs = 10;
inline constexpr uint32_t kWaitLimitMs = 60000;

enum class WaitCancel { Ignored, Honoured };

// Waits until done() holds: 0; -51 (VRX_CLIENT_CANCELED) when the idle slot asks to give
// up and cancel is honoured; -71 (VRX_TIME_OUT_EXCEEDED) after 60,000 ms, and at once on
// a system-library callback thread (a wait there would hold up every server); -75 when
// the communicate object was destroyed meanwhile (closed set).
int32_t WaitUntil(const std::function<bool()>& done, WaitCancel cancel, const std::atomic<bool>& closed);
