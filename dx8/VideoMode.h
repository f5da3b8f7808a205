// Video-mode set and restore, run on the host window's thread when asked from another.
#pragma once

#include <cstdint>

#include "dx8/Quarve.h"

namespace quarve {

// The handlers the host's window procedure calls for the two cross-thread messages; a
// null `done` means a direct call on the caller's thread.
intptr_t modeSetHandler(intptr_t ignored, platform::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        int* done);
intptr_t restoreHandler(intptr_t ignored, platform::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        int* done);

// Registers, once per loaded module, the routine that restores the display when the
// process ends or the module is unloaded.
void registerExitRoutine();

}  // namespace quarve
