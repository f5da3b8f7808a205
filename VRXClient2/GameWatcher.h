// Watches one room game that the library started, on a thread of its own, so that the
// thread that started it (the system library's delivery thread) is free again at once: it
// reports the game's end and collects the ended game, which therefore never lingers as a
// zombie.
//
// Watchers belong to the library, not to the communicate object: when the object goes
// (ExitCommunicate) the game may still be running, and its watcher goes on without telling
// anybody until the game ends, collects it and ends too. Each watcher holds the library
// loaded (a reference of its own, taken by the thread that starts it) and hands that
// reference to its thread's end, where the C library drops it once the thread has left the
// library's code. So unloading the library while a game runs takes effect when the last
// such game has ended and been collected: no thread at the unload waits for a watcher
// (one may be in the game's callback, which may load a library or wait for the unloading
// thread), and no watcher runs the library's code after it is unmapped.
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
    // Stops every watcher without waiting for any game, and waits for those that are not
    // telling a game's end to have stopped (they wait for nothing); one inside the game's
    // callback is not waited for. Run at the process's end (where a watcher may still run)
    // and at the library's unload (where none holding the library is left).
    static void StopAll();
    // Watcher threads not yet done.
    static std::size_t Running();

    // Nobody is told of the game's end any more: the watcher only collects the game. A
    // report already running is waited for, unless it is the caller's own thread.
    void Release();
    bool gameEnded() const;
    platform::ProcessId pid() const { return m_pid; }

    explicit GameWatcher(platform::ProcessId pid, Ended ended);
    GameWatcher(const GameWatcher&) = delete;
    GameWatcher& operator=(const GameWatcher&) = delete;

private:
    void watch();
    void stop();
    // Waits until the thread has stopped, unless it is inside the game's callback.
    void waitStoppedUnlessReporting();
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
};

}  // namespace vrxclient
