/*
 * Checks that text written with OutputDebugString reaches an installed hook, including text the
 * hook writes from inside itself, and stops reaching it once the hook is cleared.
 */
#include "platform/Debug.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(DebugOutput, HookSeesEveryTextUntilRemoved) {
    std::string seen;
    setDebugOutputHook([&](std::string_view text) {
        seen += text;
        if (text == "outer") OutputDebugString("+inner");  // a hook may write itself
    });
    OutputDebugString("outer");
    OutputDebugString("LoadUnloadFunctions DLLType case not found\n");
    setDebugOutputHook(nullptr);
    OutputDebugString("lost");
    // "+inner" lands right after "outer", so a nested write is delivered at once, and "lost" is
    // absent because it came after the hook was cleared.
    EXPECT_EQ(seen, "outer+innerLoadUnloadFunctions DLLType case not found\n");
}

}  // namespace
