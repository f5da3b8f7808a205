/*
 * Hands mode sets and restores to the host window's thread through per-message queues of shared
 * requests, guarded by one global lock. run enqueues before posting so the handler can always find
 * the request, then waits on that request's own mutex and condition variable. take pops the
 * request under the queue lock and then moves it to Taken under the request's mutex; that mutex is
 * where a cancel and a take decide their race. The shared pointer keeps each request alive for
 * whichever side finishes last.
 */
#include "dx8/CrossThreadRequest.h"

#include <map>

#include "platform/TimedWait.h"

namespace quarve {
namespace {

// Posted requests per message, oldest first; window messages arrive in posting order.
std::mutex g_queueLock;
std::map<uint32_t, std::deque<std::shared_ptr<CrossThreadRequest>>>& queues() {
    static std::map<uint32_t, std::deque<std::shared_ptr<CrossThreadRequest>>> q;
    return q;
}

}  // namespace

std::optional<int> CrossThreadRequest::run(platform::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                           uint32_t milliseconds) {
    if (!window) return std::nullopt;
    auto request = std::make_shared<CrossThreadRequest>();
    {
        std::lock_guard guard(g_queueLock);
        queues()[message].push_back(request);
    }
    window->bringToFront();
    // A failed post removes this exact request rather than the front, since other callers may have
    // queued for the same message meanwhile.
    if (!window->post(message, wParam, lParam)) {
        std::lock_guard guard(g_queueLock);
        auto& queue = queues()[message];
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (*it == request) {
                queue.erase(it);
                break;
            }
        return std::nullopt;
    }
    std::unique_lock lock(request->m_mutex);
    // Only finish notifies, so the predicate waits for Done; a take during the wait does not wake
    // the caller before the limit.
    platform::timedWait(lock, request->m_changed, milliseconds,
                        [&] { return request->m_state == State::Done; });
    // Checked while holding the request's mutex, so take cannot move the state between this check
    // and the cancel.
    if (request->m_state == State::Posted) {
        request->m_state = State::Cancelled;  // the handler will skip it
        return std::nullopt;
    }
    // Taken: the handler is changing the device now; its end is not far.
    request->m_changed.wait(lock, [&] { return request->m_state == State::Done; });
    return request->m_result;
}

std::shared_ptr<CrossThreadRequest> CrossThreadRequest::take(uint32_t message) {
    std::shared_ptr<CrossThreadRequest> request;
    {
        std::lock_guard guard(g_queueLock);
        auto& queue = queues()[message];
        if (queue.empty()) return nullptr;
        request = queue.front();
        queue.pop_front();
    }
    std::lock_guard lock(request->m_mutex);
    // A cancelled request is still popped, so the stale message consumes it and the next message
    // finds the next request.
    if (request->m_state != State::Posted) return nullptr;
    request->m_state = State::Taken;
    return request;
}

void CrossThreadRequest::finish(int result) {
    {
        std::lock_guard lock(m_mutex);
        m_result = result;
        m_state = State::Done;
    }
    m_changed.notify_all();
}

void CrossThreadRequest::clearAll() {
    std::lock_guard guard(g_queueLock);
    queues().clear();
}

}  // namespace quarve
