/*
 * Sends text to standard error when PLATFORM_DEBUG_OUTPUT is set, and to the installed hook. The
 * hook is held in a shared_ptr swapped under a mutex, so a call keeps its copy alive while another
 * thread replaces it.
 */
#include "platform/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {

using Hook = std::function<void(std::string_view)>;

std::mutex g_hookLock;
std::shared_ptr<const Hook> g_hook;

}  // namespace

void OutputDebugString(std::string_view text) {
    if (std::getenv("PLATFORM_DEBUG_OUTPUT")) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    // Called outside the lock, so a hook may write debugger output itself.
    std::shared_ptr<const Hook> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hook;
    }
    if (hook && *hook) (*hook)(text);
}

void setDebugOutputHook(std::function<void(std::string_view)> hook) {
    // An empty function is stored as null, so output then skips the hook.
    auto next = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    std::lock_guard guard(g_hookLock);
    g_hook = std::move(next);
}

}  // namespace platform
