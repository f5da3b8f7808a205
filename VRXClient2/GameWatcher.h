// Watches one started game on a thread of its own and reports when it has ended, so that
// the thread that started it (the system library's delivery thread for a room match) is
// free again at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Process.h"

namespace vrxclient {

class GameWatcher {
public:
    // Starts watching; `ended` runs on the watcher's thread once the process has ended.
    GameWatcher(platform::ProcessId pid, std::function<void()> ended);
    // Stops watching (the game keeps running and `ended` is not called when it has not
    // ended yet) and waits for the watcher's thread, unless that thread is the caller.
    ~GameWatcher();
    GameWatcher(const GameWatcher&) = delete;
    GameWatcher& operator=(const GameWatcher&) = delete;

    bool finished() const;
    platform::ProcessId pid() const { return m_pid; }

private:
    void watch();

    const platform::ProcessId m_pid;
    std::function<void()> m_ended;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;      // guarded by m_lock
    bool m_finished = false;  // guarded by m_lock
    std::thread m_thread;
};

}  // namespace vrxclient
