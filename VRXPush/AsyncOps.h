// The push library's one worker thread. Clients post fixed-size operations; the worker
// takes the clients off its queue one at a time and lets each process its next
// operation, so every posted operation runs exactly once, in posting order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "PushOperation.h"
#include "PushQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

class AsyncOps;

// The side of an object that receives operations on the worker.
class AsyncClient {
public:
    AsyncClient();
    virtual ~AsyncClient() = default;
    AsyncClient(const AsyncClient&) = delete;
    AsyncClient& operator=(const AsyncClient&) = delete;

    // Queues a copy of the operation and wakes the worker. Any thread.
    void Post(AsyncOps& worker, const PushOperation& operation);
    // On the worker: takes the first queued operation and handles it.
    void ProcessOne();
    int32_t Pending() const { return m_pending.load(); }

protected:
    virtual void HandleOperation(const PushOperation& operation) = 0;

private:
    PushQueue m_operations;
    std::atomic<bool> m_active{false};
    std::atomic<int32_t> m_pending{0};
};

class AsyncOps {
public:
    // Starts the worker; Started() is false when no thread could be created.
    AsyncOps();
    // Waits (bounded) for a busy worker, then stops it; what is still queued is dropped.
    ~AsyncOps();
    AsyncOps(const AsyncOps&) = delete;
    AsyncOps& operator=(const AsyncOps&) = delete;

    bool Started() const { return m_thread != nullptr; }
    // Queues the client for one operation and signals the worker.
    void Queue(AsyncClient* client);
    // True once nothing is queued and the worker is not processing anything, within the
    // time limit (milliseconds of the replaceable clock).
    bool WaitIdle(uint32_t milliseconds);
    bool Busy() const { return m_busy.load(); }

private:
    void Run();
    // Waits up to about five seconds for the worker to leave its current operation.
    void WaitWhileBusy();
    void Stop();

    PushQueue m_clients;
    platform::AutoResetEvent m_event;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
    // Guards nothing but the idle notification: waiters check m_busy and the client
    // count under it, and the worker changes m_busy only under it (both ways), so that a
    // waiter never pairs a clear flag with a queue the worker has already emptied.
    std::mutex m_idleLock;
    std::condition_variable m_idle;
    std::shared_ptr<platform::Thread> m_thread;
};
