// The locks of the system library with their place in the lock order:
//     connect, channel  ->  registry  ->  server  ->  channel list / user list
// A thread may take a lock that comes later than every lock it holds, or one it already
// holds (all are re-entrant). Debug builds report an out-of-order take as an assertion
// on the debugger output. tryEnter may be used out of order: it never waits, so it
// cannot close a cycle.
#pragma once

#include "platform/Sync.h"

enum class LockRank : int { Connect = 1, Channel = 2, Registry = 3, Server = 4, List = 5 };

class OrderedLock {
public:
    explicit OrderedLock(LockRank rank) : m_rank(rank) {}
    OrderedLock(const OrderedLock&) = delete;
    OrderedLock& operator=(const OrderedLock&) = delete;

    void enter();
    bool tryEnter();
    void leave();
    // BasicLockable.
    void lock() { enter(); }
    void unlock() { leave(); }

    LockRank rank() const { return m_rank; }
    // True when the calling thread holds this lock.
    bool heldByMe() const;

private:
    void noteTaken();
    LockRank m_rank;
    platform::CriticalSection m_section;
};

// The highest rank the calling thread holds (0 when none); for tests and checks.
int HighestHeldLockRank();
