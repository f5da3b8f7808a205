// Watches one room game that the library started, on a thread of its own, so that the
// thread that started it (the system library's delivery thread) is free again at once: it
// reports the game's end and collects the ended game, which therefore never lingers as a
// zombie.
//
// Watchers belong to the library, not to the communicate object: when the object goes
// (ExitCommunicate) the game may still be running, and its watcher goes on without telling
// anybody until the game ends, collects it and ends too. Only unloading the library (or
// the process's end) stops the watchers early (their code goes with it); a game still
// running then is left to run and is not collected by this library.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Process.h"

namespace vrxclient {

class GameWatcher {
public:
    using Ended = std::function<void()>;

    // Starts watching; `ended` runs on the watcher's thread once the game has ended (and
    // was collected), unless Release came first.
    static std::shared_ptr<GameWatcher> Start(platform::ProcessId pid, Ended ended);
    // Stops every watcher and waits for its thread, without waiting for any game (the
    // library is being unloaded or the process ends; also run then by itself).
    static void StopAll();
    // Watcher threads not yet ended.
    static std::size_t Running();

    // Nobody is told of the game's end any more: the watcher only collects the game. A
    // report already running is waited for, unless it is the caller's own thread.
    void Release();
    bool gameEnded() const;
    platform::ProcessId pid() const { return m_pid; }

    GameWatcher(platform::ProcessId pid, Ended ended);
    ~GameWatcher();
    GameWatcher(const GameWatcher&) = delete;
    GameWatcher& operator=(const GameWatcher&) = delete;

private:
    void watch();
    void stop();
    // Waits for the thread (detaches it when called on it).
    void join();
    bool threadDone() const;

    const platform::ProcessId m_pid;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Ended m_ended;                  // guarded by m_lock
    bool m_stop = false;            // guarded by m_lock
    bool m_gameEnded = false;       // guarded by m_lock
    bool m_reporting = false;       // guarded by m_lock
    std::thread::id m_reporter;     // guarded by m_lock
    bool m_threadDone = false;      // guarded by m_lock
    std::thread m_thread;
};

}  // namespace vrxclient
