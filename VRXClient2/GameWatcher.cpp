#include "VRXClient2/GameWatcher.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

namespace vrxclient {
namespace {

// How often the watcher looks at the game: it waits for a process of its own making,
// not for the clock that tests replace.
constexpr std::chrono::milliseconds kLookEvery{20};

// Every watcher of the process, until its thread has been joined. Kept in static storage
// and never destroyed, so a watcher still running at process exit finds it in place.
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

// At process exit, or when the library is unloaded, the watchers are stopped and their
// threads joined (also those whose game ended after ExitCommunicate, which nobody else
// joins).
struct StopWatchersAtExit {
    ~StopWatchersAtExit() { GameWatcher::StopAll(); }
} g_stopWatchersAtExit;

}  // namespace

std::shared_ptr<GameWatcher> GameWatcher::Start(platform::ProcessId pid, Ended ended)
{
    Registry& all = registry();
    std::vector<std::shared_ptr<GameWatcher>> done;
    std::shared_ptr<GameWatcher> watcher = std::make_shared<GameWatcher>(pid, std::move(ended));
    {
        std::lock_guard guard(all.lock);
        const auto split = std::stable_partition(all.watchers.begin(), all.watchers.end(),
                                                 [](const auto& held) { return !held->threadDone(); });
        std::move(split, all.watchers.end(), std::back_inserter(done));
        all.watchers.erase(split, all.watchers.end());
        all.watchers.push_back(watcher);
    }
    done.clear();  // their threads have returned: joined at once
    return watcher;
}

void GameWatcher::StopAll()
{
    std::vector<std::shared_ptr<GameWatcher>> stopping;
    {
        Registry& all = registry();
        std::lock_guard guard(all.lock);
        stopping.swap(all.watchers);
    }
    for (const auto& watcher : stopping)
        watcher->stop();
    for (const auto& watcher : stopping)
        watcher->join();
}

std::size_t GameWatcher::Running()
{
    Registry& all = registry();
    std::lock_guard guard(all.lock);
    return static_cast<std::size_t>(
        std::count_if(all.watchers.begin(), all.watchers.end(), [](const auto& held) { return !held->threadDone(); }));
}

GameWatcher::GameWatcher(platform::ProcessId pid, Ended ended)
    : m_pid(pid), m_ended(std::move(ended)), m_thread([this] { watch(); })
{
}

GameWatcher::~GameWatcher()
{
    stop();
    join();
}

void GameWatcher::join()
{
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

void GameWatcher::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
}

void GameWatcher::Release()
{
    std::unique_lock guard(m_lock);
    Ended dropped = std::move(m_ended);
    m_ended = nullptr;
    if (m_reporting && m_reporter != std::this_thread::get_id())
        m_wake.wait(guard, [this] { return !m_reporting; });
}

bool GameWatcher::gameEnded() const
{
    std::lock_guard guard(m_lock);
    return m_gameEnded;
}

bool GameWatcher::threadDone() const
{
    std::lock_guard guard(m_lock);
    return m_threadDone;
}

void GameWatcher::watch()
{
    std::unique_lock guard(m_lock);
    while (!m_stop) {
        guard.unlock();
        // Collects the game once it has ended.
        const bool running = platform::isRunning(m_pid);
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
        guard.lock();
        m_reporting = false;
        m_wake.notify_all();
    }
    m_threadDone = true;
}

}  // namespace vrxclient
