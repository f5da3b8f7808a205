#include "AsyncOps.h"

#include "platform/Debug.h"
#include "platform/TimedWait.h"

namespace {

cQConfig operationQueueConfig()
{
    cQConfig config;
    config.elementSize = sizeof(PushOperation);
    config.useLock = 1;
    return config;
}

cQConfig clientQueueConfig()
{
    cQConfig config;
    config.elementSize = kPointerElementSize;
    config.useLock = 1;
    return config;
}

const cQConfig kOperationQueue = operationQueueConfig();
const cQConfig kClientQueue = clientQueueConfig();

constexpr int kBusyRounds = 50;
constexpr uint32_t kBusyRoundMs = 100;

}  // namespace

AsyncClient::AsyncClient() : m_operations(&kOperationQueue) {}

void AsyncClient::Post(AsyncOps& worker, const PushOperation& operation)
{
    m_active = true;
    ++m_pending;
    m_operations.Append(&operation);
    worker.Queue(this);
}

void AsyncClient::ProcessOne()
{
    PushOperation operation;
    if (m_operations.Pop(nullptr, &operation) != 1)
        return;
    HandleOperation(operation);
    --m_pending;
}

AsyncOps::AsyncOps() : m_clients(&kClientQueue)
{
    // The event exists before the thread, so nothing posted early can be missed.
    m_thread = platform::Thread::start([this] { Run(); }, "AsyncOps");
}

AsyncOps::~AsyncOps()
{
    if (!m_thread)
        return;
    WaitWhileBusy();
    m_clients.RemoveAll();
    Stop();
}

void AsyncOps::Queue(AsyncClient* client)
{
    m_clients.Append(&client, "listnode");
    m_event.set();
}

bool AsyncOps::WaitIdle(uint32_t milliseconds)
{
    std::unique_lock lock(m_idleLock);
    return platform::timedWait(lock, m_idle, milliseconds,
                               [this] { return !m_busy.load() && m_clients.Count() == 0; });
}

void AsyncOps::Run()
{
    for (;;) {
        m_event.wait();
        if (m_stop.load())
            return;
        {
            // Marked under the idle lock before anything is taken off the queue: a waiter
            // reads the flag and the client count under that lock as one state, and must
            // never see the queue already emptied by this thread with the flag still clear.
            std::lock_guard lock(m_idleLock);
            m_busy = true;
        }
        while (m_clients.Count() > 0) {
            if (m_stop.load())
                return;
            AsyncClient* client = nullptr;
            if (m_clients.Pop(nullptr, &client) == 1 && client)
                client->ProcessOne();
        }
        {
            std::lock_guard lock(m_idleLock);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void AsyncOps::WaitWhileBusy()
{
    std::unique_lock lock(m_idleLock);
    for (int round = 0; round < kBusyRounds && m_busy.load(); ++round) {
        platform::OutputDebugString("Sleeping while AsyncOps Complete\n");
        platform::timedWait(lock, m_idle, kBusyRoundMs, [this] { return !m_busy.load(); });
    }
    if (m_busy.load())
        platform::OutputDebugString("Warning: Destorying AsyncOps thread while it is in use\n");
}

void AsyncOps::Stop()
{
    m_stop = true;
    m_event.set();
    // The worker looks at the stop flag between operations only: an operation that is
    // still running is waited for, since it uses its client.
    m_thread->join();
    m_thread.reset();
}
