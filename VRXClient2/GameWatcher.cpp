#include "VRXClient2/GameWatcher.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

// A pause point that only a test program reaches, by defining and exporting this name: a
// watcher's thread calls it once it has given up its share of the hold, still inside the
// library's code. Nothing else defines it, and nothing is called then.
extern "C" __attribute__((weak, visibility("default"))) void vrxclint_watcher_leaving();

namespace vrxclient {
namespace {

// How often the watcher looks at the game: it waits for a process of its own making,
// not for the clock that tests replace.
constexpr std::chrono::milliseconds kLookEvery{20};

// Every watcher of the process whose thread is not done. Kept in static storage and never
// destroyed, so a watcher still running at process exit finds it in place.
struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<GameWatcher>> watchers;  // guarded by lock
};

Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* instance = new (storage) Registry;
    return *instance;
}

// At process exit, or when the library is unloaded, the watchers still running stop.
struct StopWatchersAtExit {
    ~StopWatchersAtExit() { GameWatcher::StopAll(); }
} g_stopWatchersAtExit;

void forget(const GameWatcher* watcher)
{
    Registry& all = registry();
    std::lock_guard guard(all.lock);
    all.watchers.erase(std::remove_if(all.watchers.begin(), all.watchers.end(),
                                      [watcher](const auto& held) { return held.get() == watcher; }),
                       all.watchers.end());
}

}  // namespace

std::shared_ptr<GameWatcher> GameWatcher::Start(Ended ended, LibraryHold* hold)
{
    std::shared_ptr<GameWatcher> watcher = std::make_shared<GameWatcher>(std::move(ended));
    {
        Registry& all = registry();
        std::lock_guard guard(all.lock);
        all.watchers.push_back(watcher);
    }
    try {
        std::thread([watcher, hold] {
            // The share keeps the library while this thread takes a reference of its own,
            // which lasts until the thread has left the library's code (this function, and
            // the thread object's state); the share may then go, the last one too. Without
            // that reference the share stays.
            const bool held = !hold || hold->HoldUntilThreadExit();
            watcher->watch();
            forget(watcher.get());
            if (hold && held)
                hold->Release();
            if (vrxclint_watcher_leaving)
                vrxclint_watcher_leaving();
        }).detach();
    } catch (...) {
        forget(watcher.get());
        throw;
    }
    return watcher;
}

void GameWatcher::Watch(platform::ProcessId pid)
{
    {
        std::lock_guard guard(m_lock);
        m_pid = pid;
    }
    m_wake.notify_all();
}

void GameWatcher::Abandon() { stop(); }

void GameWatcher::StopAll()
{
    std::vector<std::shared_ptr<GameWatcher>> stopping;
    {
        Registry& all = registry();
        std::lock_guard guard(all.lock);
        stopping = all.watchers;
    }
    for (const auto& watcher : stopping)
        watcher->stop();
    for (const auto& watcher : stopping)
        watcher->waitStoppedUnlessReporting();
}

std::size_t GameWatcher::Running()
{
    Registry& all = registry();
    std::lock_guard guard(all.lock);
    return static_cast<std::size_t>(
        std::count_if(all.watchers.begin(), all.watchers.end(), [](const auto& held) { return !held->threadDone(); }));
}

GameWatcher::GameWatcher(Ended ended) : m_ended(std::move(ended)) {}

void GameWatcher::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
}

void GameWatcher::waitStoppedUnlessReporting()
{
    std::unique_lock guard(m_lock);
    if (m_reporter == std::this_thread::get_id())
        return;
    m_wake.wait(guard, [this] { return m_threadDone || m_reporting; });
}

void GameWatcher::Release()
{
    std::unique_lock guard(m_lock);
    Ended dropped = std::move(m_ended);
    m_ended = nullptr;
    if (m_reporting && m_reporter != std::this_thread::get_id())
        m_wake.wait(guard, [this] { return !m_reporting; });
}

bool GameWatcher::threadDone() const
{
    std::lock_guard guard(m_lock);
    return m_threadDone;
}

bool GameWatcher::gameEnded() const
{
    std::lock_guard guard(m_lock);
    return m_gameEnded;
}

void GameWatcher::watch()
{
    std::unique_lock guard(m_lock);
    m_wake.wait(guard, [this] { return m_stop || m_pid != 0; });
    const platform::ProcessId pid = m_pid;
    while (!m_stop) {
        guard.unlock();
        // Collects the game once it has ended.
        const bool running = platform::isRunning(pid);
        guard.lock();
        if (!running) {
            m_gameEnded = true;
            break;
        }
        m_wake.wait_for(guard, kLookEvery, [this] { return m_stop; });
    }
    if (m_gameEnded && m_ended) {
        Ended ended = std::move(m_ended);
        m_ended = nullptr;
        m_reporting = true;
        m_reporter = std::this_thread::get_id();
        guard.unlock();
        ended();
        ended = nullptr;  // its captures go before the report counts as over
        guard.lock();
        m_reporting = false;
    }
    m_threadDone = true;
    m_wake.notify_all();
}

}  // namespace vrxclient
