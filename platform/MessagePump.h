// The calling thread's window-message queue, as far as code that waits must keep it
// moving (PeekMessage, TranslateMessage, DispatchMessage of one message). Our libraries
// own no windows, so by default there is nothing to pump; a host or a test installs a
// hook that is called once per pumped message.
#pragma once

namespace platform {

// Takes one pending window message of the calling thread off its queue and dispatches
// it: calls the installed hook, if any.
void PumpOneWindowMessage();
// Installs the hook (nullptr removes it). The hook runs on the thread that pumps.
void setMessagePumpHook(void (*hook)());

}  // namespace platform
