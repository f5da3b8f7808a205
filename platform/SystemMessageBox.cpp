/*
 * Shows a box through the installed hook, or else prints it to standard error and answers OK. Each
 * call copies the shared hook pointer under the lock and calls it unlocked, so a hook replaced
 * meanwhile stays alive until it returns.
 */
#include "platform/SystemMessageBox.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;
std::shared_ptr<const SystemMessageBoxHook> g_hook;

}  // namespace

int SystemMessageBox(std::string_view text, std::string_view caption, uint32_t style) {
    std::shared_ptr<const SystemMessageBoxHook> hook;
    {
        std::lock_guard guard(g_lock);
        hook = g_hook;
    }
    if (hook && *hook) return (*hook)(text, caption, style);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    return kBoxAnswerOk;
}

void setSystemMessageBoxHook(SystemMessageBoxHook hook) {
    auto shared = hook ? std::make_shared<const SystemMessageBoxHook>(std::move(hook)) : nullptr;
    std::lock_guard guard(g_lock);
    g_hook = std::move(shared);
}

}  // namespace platform
