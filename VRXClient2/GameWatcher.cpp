#include "VRXClient2/GameWatcher.h"

#include <chrono>

namespace vrxclient {
namespace {
// How often the watcher looks at the game: it waits for a process of its own making,
// not for the clock that tests replace.
constexpr std::chrono::milliseconds kLookEvery{20};
}  // namespace

GameWatcher::GameWatcher(platform::ProcessId pid, std::function<void()> ended)
    : m_pid(pid), m_ended(std::move(ended)), m_thread([this] { watch(); })
{
}

GameWatcher::~GameWatcher()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

bool GameWatcher::finished() const
{
    std::lock_guard guard(m_lock);
    return m_finished;
}

void GameWatcher::watch()
{
    std::unique_lock guard(m_lock);
    while (!m_stop) {
        guard.unlock();
        const bool running = platform::isRunning(m_pid);
        guard.lock();
        if (!running)
            break;
        m_wake.wait_for(guard, kLookEvery, [this] { return m_stop; });
    }
    if (m_stop)
        return;
    // Nothing of this object is touched after the report: the game's callback may end
    // the library, and this watcher with it.
    m_finished = true;
    std::function<void()> ended = std::move(m_ended);
    guard.unlock();
    if (ended)
        ended();
}

}  // namespace vrxclient
