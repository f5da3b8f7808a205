// One reference on the library that holds the game watchers (the lobby client's own
// module), shared by the launcher, which keeps a share while auto-launch is on, and the
// watchers of the room games it starts, each keeping one while its game runs.
//
// The shares are counted here, so a share changes hands without the system's loader: the
// room callback that starts a game runs on the system library's delivery thread under its
// locks, and must not take the loader's lock, which an unload of the library holds while
// its detach logs off the servers and so waits for those locks. Only references go through
// the loader, each on a thread that may call it (see each function).
//
// A share keeps the library loaded, but not for the thread that gives it up, which still
// runs the library's code afterwards: a watcher's thread therefore takes a reference of its
// own while it holds its share (HoldUntilThreadExit), which the thread's end drops once the
// thread has left the library's code.
#pragma once

#include <atomic>

#include "platform/LibraryLoader.h"

namespace vrxclient {

class LibraryHold {
public:
    // Takes the reference, with the caller's share. On a thread that holds no lock of the
    // system library and runs the library's code for a caller that has it loaded (the
    // game's thread in an export). Null only when memory runs out; the reference itself is
    // null for code linked into the program, and its shares are counted all the same.
    static LibraryHold* Take();

    // One more share, for a caller that holds one (any thread).
    void Share();
    // Gives up a share on a thread such as Take's, or on a watcher's thread that holds a
    // reference of its own: the last one frees the reference there (never the library's
    // last: that thread's caller, or the thread itself, still has it loaded).
    void Release();
    // On a watcher's thread that holds a share, and so runs while no unload of the library
    // can be under way, and holds no lock of the system library: takes a reference of the
    // thread's own, which the thread's end drops once the thread has left the library's
    // code; it may be the library's last. False when none could be taken: the thread must
    // then keep its share, and the library stays loaded until the process ends.
    bool HoldUntilThreadExit();
    // Gives up a share on a thread that must not call the loader (a system-library
    // callback, or the process's end). The last one is kept instead: the library then
    // stays loaded until the process ends.
    void ReleaseUnlessLast();

    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;

private:
    explicit LibraryHold(platform::ModuleHandle library) : m_library(library) {}
    ~LibraryHold() = default;

    std::atomic<int> m_shares{1};
    const platform::ModuleHandle m_library;
    LibraryHold* m_nextKept = nullptr;  // in the list of holds kept for the process's life
};

}  // namespace vrxclient
