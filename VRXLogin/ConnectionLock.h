// Reader/writer lock that makes the connects to the login server one at a time. Writers
// keep the entry mutex while they wait for readers to leave, so no new reader or writer
// gets in meanwhile; a waiting writer keeps its thread's window messages moving.
//
// Lock order: entry mutex, then count mutex. Both are re-entrant for their owner, but a
// writer waits until the holder count is 0, so a nested lock on the same thread waits
// for itself: nothing may connect from inside a cancel callback or a pumped message.
#pragma once

#include <cstdint>

#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXStatus.h"

class ConnectionLock {
public:
    ConnectionLock();
    ~ConnectionLock();
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

    // skipCountMutex leaves the holder count unguarded; the library always passes false.
    void LockWrite(bool skipCountMutex = false);
    void LockRead(bool skipCountMutex = false);
    // VRX_OK, or VRX_DONT_HAVE_RWLOCK (nothing changed) when nobody holds the lock.
    VRXSTATUS Unlock();

    bool IsNotWriteLocked();
    bool IsFree();

private:
    int32_t holderCount();

    VRXMutexHandle m_entryMutex = 0;
    VRXMutexHandle m_countMutex = 0;
    int32_t m_holderCount = 0;  // 0 free, n > 0 readers, -1 one writer; guarded by m_countMutex
};
