// Debugger output (OutputDebugString): written to standard error when
// PLATFORM_DEBUG_OUTPUT is set, and always to the capture hook that tests install.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

void OutputDebugString(std::string_view text);
// Tests capture debugger output; nullptr removes the hook.
void setDebugOutputHook(std::function<void(std::string_view)> hook);

}  // namespace platform
