// The calling thread's window-message queue, as far as code that waits must keep it
// moving (PeekMessage, TranslateMessage, DispatchMessage of one message). Each thread
// has a queue of its own; any thread may post to it by the thread's id
// (platform::currentThreadId()). A posted message carries the procedure that handles it,
// which runs on the owning thread when that thread pumps.
//
// A host or a test may also install a hook that is called once per pump.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::function<void(const WindowMessage&)> procedure;  // may be empty
};

// Takes at most one pending message of the calling thread off its queue and dispatches
// it (its procedure runs here), after calling the installed hook, if any. True when a
// message was dispatched.
bool PumpOneWindowMessage();
// Queues a message for the thread; false when threadId is 0.
bool PostThreadMessage(uint32_t threadId, WindowMessage message);
// Messages waiting for the thread.
std::size_t PendingWindowMessages(uint32_t threadId);
// Drops the calling thread's pending messages (a thread that ends posts nothing more).
void DiscardWindowMessages();
// Installs the hook (nullptr removes it). The hook runs on the thread that pumps.
void setMessagePumpHook(void (*hook)());

}  // namespace platform
