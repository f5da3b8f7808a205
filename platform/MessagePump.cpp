#include "platform/MessagePump.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <new>

#include "platform/Thread.h"

namespace platform {
namespace {

std::atomic<void (*)()> g_hook{nullptr};

// Queues by thread id. Built on first use and never destroyed, so a thread that pumps
// while the process exits never finds it gone; in static storage rather than on the
// heap, so a library that links this and is unloaded leaves no block behind (its queues
// are empty by then: a thread's queue goes when its last message is taken).
struct Queues {
    std::mutex lock;
    std::map<uint32_t, std::deque<WindowMessage>> byThread;
};

Queues& queues()
{
    alignas(Queues) static unsigned char storage[sizeof(Queues)];
    static Queues* all = new (storage) Queues;
    return *all;
}

}  // namespace

bool PumpOneWindowMessage()
{
    if (void (*hook)() = g_hook.load())
        hook();
    WindowMessage message;
    {
        Queues& all = queues();
        std::lock_guard guard(all.lock);
        const auto found = all.byThread.find(currentThreadId());
        if (found == all.byThread.end() || found->second.empty())
            return false;
        message = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty())
            all.byThread.erase(found);
    }
    if (message.procedure)
        message.procedure(message);
    return true;
}

bool PostThreadMessage(uint32_t threadId, WindowMessage message)
{
    if (threadId == 0)
        return false;
    Queues& all = queues();
    std::lock_guard guard(all.lock);
    all.byThread[threadId].push_back(std::move(message));
    return true;
}

std::size_t PendingWindowMessages(uint32_t threadId)
{
    Queues& all = queues();
    std::lock_guard guard(all.lock);
    const auto found = all.byThread.find(threadId);
    return found == all.byThread.end() ? 0 : found->second.size();
}

void DiscardWindowMessages()
{
    Queues& all = queues();
    std::deque<WindowMessage> dropped;
    {
        std::lock_guard guard(all.lock);
        const auto found = all.byThread.find(currentThreadId());
        if (found == all.byThread.end())
            return;
        dropped = std::move(found->second);
        all.byThread.erase(found);
    }
}

void setMessagePumpHook(void (*hook)()) { g_hook.store(hook); }

}  // namespace platform
