/*
 * The constructor creates the two mutexes and the destructor closes them in reverse order. Each
 * lock call takes the entry mutex and then the count mutex, changes the holder count, and releases
 * both. Unlock takes only the count mutex, so a holder can leave while another thread is blocked
 * on the entry mutex.
 */
#include "VRXLogin/ConnectionLock.h"

#include "platform/Clock.h"
#include "platform/MessagePump.h"

namespace {
// Each blocked pass pumps one window message and then sleeps this long before checking the count
// again, so a waiter polls about ten times a second.
constexpr uint32_t kRetryMilliseconds = 100;
}

ConnectionLock::ConnectionLock()
{
    CreateMutexHandle(&m_entryMutex);
    CreateMutexHandle(&m_countMutex);
}

ConnectionLock::~ConnectionLock()
{
    CloseMutexHandle(&m_countMutex);
    CloseMutexHandle(&m_entryMutex);
}

void ConnectionLock::LockWrite(bool skipCountMutex)
{
    WaitMutex(&m_entryMutex);
    if (!skipCountMutex) WaitMutex(&m_countMutex);
    // The writer releases only the count mutex while it waits, which lets readers reach Unlock and
    // bring the count to 0. It keeps the entry mutex, so every new locker queues behind it.
    while (m_holderCount != 0) {
        if (!skipCountMutex) ReleaseMutexHandle(&m_countMutex);
        platform::PumpOneWindowMessage();
        platform::Sleep(kRetryMilliseconds);
        if (!skipCountMutex) WaitMutex(&m_countMutex);
    }
    m_holderCount = -1;
    if (!skipCountMutex) ReleaseMutexHandle(&m_countMutex);
    ReleaseMutexHandle(&m_entryMutex);
}

void ConnectionLock::LockRead(bool skipCountMutex)
{
    WaitMutex(&m_entryMutex);
    if (!skipCountMutex) WaitMutex(&m_countMutex);
    while (m_holderCount < 0) {
        if (!skipCountMutex) ReleaseMutexHandle(&m_countMutex);
        // A reader that is waiting on a writer gives up both mutexes, so other lockers are not
        // stuck behind it while the writer finishes.
        ReleaseMutexHandle(&m_entryMutex);
        platform::PumpOneWindowMessage();
        platform::Sleep(kRetryMilliseconds);
        WaitMutex(&m_entryMutex);
        if (!skipCountMutex) WaitMutex(&m_countMutex);
    }
    ++m_holderCount;
    if (!skipCountMutex) ReleaseMutexHandle(&m_countMutex);
    ReleaseMutexHandle(&m_entryMutex);
}

VRXSTATUS ConnectionLock::Unlock()
{
    WaitMutex(&m_countMutex);
    VRXSTATUS result = VRX_OK;
    // -1 goes to 0 and n > 0 goes to n - 1, so two readers (2) become 1. A count of 0 is left
    // unchanged.
    if (m_holderCount == -1)
        m_holderCount = 0;
    else if (m_holderCount > 0)
        --m_holderCount;
    else
        result = VRX_DONT_HAVE_RWLOCK;
    ReleaseMutexHandle(&m_countMutex);
    return result;
}

int32_t ConnectionLock::holderCount()
{
    WaitMutex(&m_countMutex);
    const int32_t count = m_holderCount;
    ReleaseMutexHandle(&m_countMutex);
    return count;
}

bool ConnectionLock::IsNotWriteLocked() { return holderCount() != -1; }

bool ConnectionLock::IsFree() { return holderCount() == 0; }
