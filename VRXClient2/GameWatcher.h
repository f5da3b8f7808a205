// Watches one room game that the library started, on a thread of its own, so that the
// thread that started it (the system library's delivery thread) is free again at once: it
// reports the game's end and collects the ended game, which therefore never lingers as a
// zombie. The thread is made before the game is started, so no game runs without it.
//
// Watchers belong to the library, not to the communicate object: when the object goes
// (ExitCommunicate) the game may still be running, and its watcher goes on without telling
// anybody until the game ends, collects it and ends too. Each watcher keeps a share of the
// launcher's hold on the library (LibraryHold) while it runs, and its thread a reference of
// its own, which the C library drops at the thread's end, once the thread has left the
// library's code; the share goes just before. So unloading the library while a game runs
// takes effect when the last such game has ended and its watcher's thread has left the
// library: no thread at the unload waits for a watcher (one may be in the game's callback,
// which may load a library or wait for the unloading thread), and no watcher runs the
// library's code after it is unmapped.
//
// The share comes from the launcher, which took the hold beforehand on the game's thread:
// the delivery thread that starts a room game must not call the loader (LibraryHold). The
// watcher's thread takes its own reference while it holds the share, when no unload of the
// library can be under way.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "VRXClient2/LibraryHold.h"
#include "platform/Process.h"

namespace vrxclient {

class GameWatcher {
public:
    using Ended = std::function<void()>;

    // Makes the watcher and its thread, which waits for the game: Watch hands it the game
    // once started, Abandon tells it that none was. The thread keeps the share of `hold`
    // handed to it, takes a reference of its own and gives the share up at its end.
    // Throws when the watcher cannot be made; the share then stays the caller's.
    static std::shared_ptr<GameWatcher> Start(Ended ended, LibraryHold* hold);
    // The game to watch; `ended` runs on the watcher's thread once it has ended (and was
    // collected), unless Release came first.
    void Watch(platform::ProcessId pid);
    // No game was started: the thread ends.
    void Abandon();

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

    explicit GameWatcher(Ended ended);
    GameWatcher(const GameWatcher&) = delete;
    GameWatcher& operator=(const GameWatcher&) = delete;

private:
    void watch();
    void stop();
    // Waits until the thread has stopped, unless it is inside the game's callback.
    void waitStoppedUnlessReporting();
    bool threadDone() const;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    platform::ProcessId m_pid = 0;  // guarded by m_lock; 0 until the game runs
    Ended m_ended;                  // guarded by m_lock
    bool m_stop = false;            // guarded by m_lock
    bool m_gameEnded = false;       // guarded by m_lock
    bool m_reporting = false;       // guarded by m_lock
    std::thread::id m_reporter;     // guarded by m_lock
    bool m_threadDone = false;      // guarded by m_lock
};

}  // namespace vrxclient
