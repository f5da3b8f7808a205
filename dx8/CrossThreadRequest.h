// A mode set or restore asked of the host window's thread. The caller posts the window
// message and waits; the handler takes the oldest request for its message. A request the
// caller gave up on before the handler took it is cancelled, and the handler then skips
// it; one the handler has taken is waited for to the end, so the device never changes
// behind a caller that has already returned.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Window.h"

namespace quarve {

class CrossThreadRequest {
public:
    enum class State { Posted, Taken, Done, Cancelled };

    // Posts `message` to the window and waits up to `milliseconds` (replaceable clock).
    // Returns the handler's result, or nothing when the post failed or the wait ran out
    // before the handler took the request.
    static std::optional<int> run(platform::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                  uint32_t milliseconds);

    // For the handler on the window's thread: takes the oldest posted request for the
    // message, or null when there is none or it was cancelled (the message is stale).
    static std::shared_ptr<CrossThreadRequest> take(uint32_t message);
    void finish(int result);

    // Forgets every queued request (driver reset).
    static void clearAll();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Posted;
    int m_result = 0;
};

}  // namespace quarve
