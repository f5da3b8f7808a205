#include "platform/Sync.h"

#include <map>

#include "platform/TimedWait.h"

namespace platform {

namespace detail {
void idleWaitSlice(Clock& clock, uint32_t elapsed, uint32_t limit) {
    if (auto* fake = dynamic_cast<FakeClock*>(&clock); fake && fake->waitsAdvance())
        fake->advance(limit - elapsed);
}
}  // namespace detail

void AutoResetEvent::set() {
    {
        std::lock_guard guard(m_mutex);
        m_signalled = true;
    }
    // notify_all: a waiter that lost the race for the signal goes back to waiting, and
    // notify_one could wake a waiter whose time-out is just ending and lose the wake-up.
    m_cv.notify_all();
}

void AutoResetEvent::reset() {
    std::lock_guard guard(m_mutex);
    m_signalled = false;
}

WaitResult AutoResetEvent::wait(uint32_t milliseconds) {
    std::unique_lock lock(m_mutex);
    if (!timedWait(lock, m_cv, milliseconds, [this] { return m_signalled; }))
        return WaitResult::TimedOut;
    m_signalled = false;
    return WaitResult::Signalled;
}

std::shared_ptr<AutoResetEvent> openNamedEvent(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<AutoResetEvent>> events;
    std::lock_guard guard(lock);
    // Drop names whose objects are gone, so the table does not grow without bound.
    for (auto it = events.begin(); it != events.end();)
        it = it->second.expired() ? events.erase(it) : std::next(it);
    if (name.empty()) return std::make_shared<AutoResetEvent>();  // unnamed: never shared
    auto& slot = events[name];
    auto event = slot.lock();
    if (!event) {
        event = std::make_shared<AutoResetEvent>();
        slot = event;
    }
    return event;
}

}  // namespace platform
