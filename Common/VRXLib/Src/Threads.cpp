#include "Threads.h"

#include "VRXLog.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

namespace {

struct ThreadRecord {
    std::shared_ptr<platform::Thread> thread;
    const char* name;  // the caller's text, not copied; may be null
};

// Threads are normally started from one thread at a time, but WaitForAllThreads may run
// on another one, so the list takes a lock of its own. It is never held while waiting
// for a thread, so a thread of the list may start further threads.
std::mutex g_threadListLock;
// Built on first use and destroyed only by ReleaseThreadTables: a library's constructor
// may start threads before this file's globals are initialised, and its destructor may
// wait for them after ordinary globals are gone.
std::list<ThreadRecord>* g_threadListStorage = nullptr;  // guarded by g_threadListLock

std::list<ThreadRecord>& threadList()
{
    if (!g_threadListStorage)
        g_threadListStorage = new std::list<ThreadRecord>;  // appended at the tail
    return *g_threadListStorage;
}
#define g_threads threadList()

// Drops the calling thread's record from the list (its object then detaches the thread
// when the last reference goes).
void forgetCurrentThread()
{
    const uint32_t id = platform::currentThreadId();
    std::shared_ptr<platform::Thread> released;  // released after the lock
    std::lock_guard guard(g_threadListLock);
    for (auto record = g_threads.begin(); record != g_threads.end(); ++record) {
        if (record->thread->id() == id) {
            released = std::move(record->thread);
            g_threads.erase(record);
            break;
        }
    }
}

std::shared_ptr<platform::Thread> startRecorded(std::function<void()> routine, const char* name,
                                                platform::ThreadPriority priority, bool forgetAtEnd = false)
{
    std::shared_ptr<platform::Thread> thread;
    try {
        if (forgetAtEnd) {
            routine = [work = std::move(routine)] {
                work();
                forgetCurrentThread();
            };
        }
        // Held from the start to the record's append, so that a thread that ends at once
        // finds its record when it removes it.
        std::lock_guard guard(g_threadListLock);
        thread = platform::Thread::start(std::move(routine), name ? name : "", priority);
        if (!thread)
            return nullptr;
        // Records outlive their threads, but an ended thread that is never joined keeps
        // its stack; joining one that has ended returns at once and frees it.
        for (const auto& record : g_threads)
            if (record.thread->finished())
                record.thread->join(0);
        g_threads.push_back({thread, name});
    } catch (...) {
        // Out of memory while recording: the thread runs, unrecorded, and its object
        // detaches it when released.
    }
    return thread;
}

// A Windows mutex: re-entrant for its owner, and only the owner may release it.
class RecursiveMutex {
public:
    void lock()
    {
        const auto me = std::this_thread::get_id();
        std::unique_lock guard(m_lock);
        if (m_count != 0 && m_owner == me) {
            ++m_count;
            return;
        }
        m_free.wait(guard, [this] { return m_count == 0; });
        m_owner = me;
        m_count = 1;
    }

    bool unlock()
    {
        std::lock_guard guard(m_lock);
        if (m_count == 0 || m_owner != std::this_thread::get_id())
            return false;
        if (--m_count == 0) {
            m_owner = {};
            m_free.notify_one();
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_free;
    std::thread::id m_owner;
    unsigned m_count = 0;
};

// Handles are numbers looked up in a table, so a stale or closed handle is refused
// instead of touching freed memory.
std::mutex g_mutexTableLock;
using MutexTable = std::unordered_map<VRXMutexHandle, std::shared_ptr<RecursiveMutex>>;
MutexTable* g_mutexTableStorage = nullptr;  // guarded by g_mutexTableLock

MutexTable& mutexTable()
{
    if (!g_mutexTableStorage)
        g_mutexTableStorage = new MutexTable;
    return *g_mutexTableStorage;
}
#define g_mutexes mutexTable()
VRXMutexHandle g_nextMutexHandle = 4;

std::shared_ptr<RecursiveMutex> findMutex(const VRXMutexHandle* handle)
{
    if (!handle || *handle == 0)
        return nullptr;
    std::lock_guard guard(g_mutexTableLock);
    const auto found = g_mutexes.find(*handle);
    return found == g_mutexes.end() ? nullptr : found->second;
}

platform::ThreadPriority priorityFrom(int priority)
{
    switch (priority) {
    case 1:
        return platform::ThreadPriority::AboveNormal;
    case 2:
        return platform::ThreadPriority::Highest;
    default:
        return platform::ThreadPriority::Normal;
    }
}

}  // namespace

VRXThreadHandle BeginNamedThread(VRXThreadRoutine routine, void* argument, const char* name)
{
    if (!routine)
        return 0;
    const auto thread = startRecorded([routine, argument] { routine(argument); }, name,
                                      platform::ThreadPriority::Normal);
    return thread ? thread->id() : 0;
}

VRXThreadHandle BeginNamedThread(VRXThreadProc routine, void* argument, const char* name)
{
    if (!routine)
        return 0;
    const auto thread = startRecorded([routine, argument] { routine(argument); }, name,
                                      platform::ThreadPriority::Normal);
    return thread ? thread->id() : 0;
}

uint32_t CreateNamedThread(VRXThreadRoutine routine, void* context, const char* name, int priority)
{
    if (!routine)
        return 0;
    const auto thread = startRecorded([routine, context] { routine(context); }, name,
                                      priorityFrom(priority));
    return thread ? thread->id() : 0;
}

VRXThreadHandle BeginWorkerThread(VRXThreadRoutine routine, void* argument, const char* name)
{
    if (!routine)
        return 0;
    const auto thread = startRecorded([routine, argument] { routine(argument); }, name,
                                      platform::ThreadPriority::Normal, true);
    return thread ? thread->id() : 0;
}

void WaitForAllThreads()
{
    for (;;) {
        ThreadRecord head;
        {
            std::lock_guard guard(g_threadListLock);
            if (g_threads.empty())
                return;
            head = g_threads.front();
        }
        if (head.name)
            ConsolePrintf("Waiting for a thread to finish\n");
        head.thread->join(platform::kInfinite);
        std::lock_guard guard(g_threadListLock);
        g_threads.remove_if([&](const ThreadRecord& record) { return record.thread == head.thread; });
    }
}

bool WaitForThread(uint32_t id, uint32_t milliseconds)
{
    std::shared_ptr<platform::Thread> thread;
    {
        std::lock_guard guard(g_threadListLock);
        for (const auto& record : g_threads)
            if (record.thread->id() == id)
                thread = record.thread;
    }
    if (!thread)
        return true;
    if (!thread->join(milliseconds))
        return false;
    std::lock_guard guard(g_threadListLock);
    g_threads.remove_if([&](const ThreadRecord& record) { return record.thread == thread; });
    return true;
}

void ReleaseThreadTables()
{
    {
        std::lock_guard guard(g_threadListLock);
        delete g_threadListStorage;
        g_threadListStorage = nullptr;
    }
    std::lock_guard guard(g_mutexTableLock);
    delete g_mutexTableStorage;
    g_mutexTableStorage = nullptr;
}

int ThreadListCount()
{
    std::lock_guard guard(g_threadListLock);
    return static_cast<int>(g_threads.size());
}

void SleepMicroseconds(uint32_t count)
{
    platform::clock().sleep(count / 1000);
}

void SleepShort()
{
    platform::clock().sleep(10);
}

VRXMutexHandle CreateMutexHandle(VRXMutexHandle* handle)
{
    if (!handle)
        return 0;
    VRXMutexHandle created = 0;
    try {
        auto mutex = std::make_shared<RecursiveMutex>();
        std::lock_guard guard(g_mutexTableLock);
        created = g_nextMutexHandle;
        g_mutexes.emplace(created, std::move(mutex));
        g_nextMutexHandle += 4;
    } catch (...) {
        created = 0;
    }
    *handle = created;
    return created;
}

int WaitMutex(VRXMutexHandle* handle)
{
    const auto mutex = findMutex(handle);
    if (!mutex)
        return -1;
    mutex->lock();
    return 0;
}

int ReleaseMutexHandle(VRXMutexHandle* handle)
{
    const auto mutex = findMutex(handle);
    return mutex && mutex->unlock() ? 1 : 0;
}

int CloseMutexHandle(VRXMutexHandle* handle)
{
    if (!handle)
        return 0;
    const VRXMutexHandle value = *handle;
    *handle = 0;
    if (value == 0)
        return 0;
    std::lock_guard guard(g_mutexTableLock);
    return g_mutexes.erase(value) ? 1 : 0;
}

void GetSystemTimeStamp(SystemTimeStamp* stamp)
{
    if (!stamp)
        return;
    const platform::SystemTime now = platform::clock().systemTimeUtc();
    const uint32_t seconds = now.hour * 3600u + now.minute * 60u + now.second;
    stamp->seconds = seconds;
    stamp->milliseconds = seconds * 1000u + now.milliseconds;
}
