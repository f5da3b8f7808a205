#include "platform/MessagePump.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<void (*)()> g_hook{nullptr};
}

void PumpOneWindowMessage()
{
    if (void (*hook)() = g_hook.load()) hook();
}

void setMessagePumpHook(void (*hook)()) { g_hook.store(hook); }

}  // namespace platform
