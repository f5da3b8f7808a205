// Message boxes raised by libraries without a window toolkit (the renderer driver's
// abort box). By default the text goes to standard error and the box counts as answered
// with OK; tests install a hook that records the boxes and scripts the answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// Style bits and answers, as the callers pass and expect them.
enum : uint32_t {
    kBoxOkCancel = 0x1,
    kBoxErrorIcon = 0x10,
    kBoxSystemModal = 0x1000,
    kBoxForeground = 0x10000,
};
enum : int { kBoxAnswerOk = 1, kBoxAnswerCancel = 2 };

int SystemMessageBox(std::string_view text, std::string_view caption, uint32_t style);

using SystemMessageBoxHook = std::function<int(std::string_view text, std::string_view caption, uint32_t style)>;
// Replaces the box (nullptr restores the standard-error one).
void setSystemMessageBoxHook(SystemMessageBoxHook hook);

}  // namespace platform
