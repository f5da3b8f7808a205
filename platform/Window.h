// A window handle as the renderer and its host see it: an object that knows the thread
// owning it, takes posted messages, comes to the front and shows presented frames.
// Only virtual functions, so a library that carries its own copy of platform/ can use a
// window made by the program that loaded it.
#pragma once

#include <cstdint>

namespace platform {

// A frame handed to a window: rows of `pitch` bytes, `bitsPerPixel` 16 (R5G6B5 or
// X1R5G5B5, told apart by `format`) or 32 (X8R8G8B8). `format` holds the renderer's
// pixel format number.
struct PresentedFrame {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    uint32_t format = 0;
};

class Window {
public:
    virtual ~Window() = default;
    // True when called on the thread whose message loop serves this window. (Asked of
    // the window, not compared by id: a library with its own platform/ numbers threads
    // on its own.)
    virtual bool ownedByCallingThread() const = 0;
    // Queues a message for the owner thread's loop; false when it cannot be queued.
    virtual bool post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void bringToFront() {}
    // Shows a frame; the pixels are valid only during the call.
    virtual void present(const PresentedFrame& frame) { (void)frame; }
};

using HWND = Window*;

}  // namespace platform
