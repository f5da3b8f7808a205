// Per-frame work around drawing: the current window, clipping, clearing, locking the
// frame buffer for the host, rectangle copies, waiting for the device, and the page
// flip with its recovery from a lost device.
#include <algorithm>
#include <cstring>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"
#include "dx8/FastMemory.h"
#include "platform/Clock.h"

namespace quarve {

// The lost-device loop releases these surfaces before each Reset attempt and fetches them again
// only after a Reset succeeds.
void releaseSurfaces(Driver& d);
void fetchSurfaces(Driver& d);

namespace {

using namespace d3d8;

// This is the bit pattern of the viewport's far depth; applyViewport copies it into a float with
// memcpy.
constexpr uint32_t kMaxZBits = 0x3F7FFF00u;

using PauseCallback = void (*)(int usable);
using IdleCallback = void (*)(intptr_t context);

// The callback is optional. It hears 1 before each lock attempt and 0 when a lock fails or is
// released.
void notifyLock(const Driver& d, int locked) {
    if (d.host.lockNotification) d.host.lockNotification(locked);
}

// Only window 2, the back buffer, can be locked; for any other id the lock and release paths find
// no target.
Direct3DSurface8* lockTarget(const Driver& d) { return d.currentWindow == 2 ? d.backBuffer : nullptr; }

// The clip rectangle, or the whole mode without one.
Rect clipArea(const Driver& d) {
    // The clip is stored as x, y, width and height and counts only with a positive size. For
    // example, {10, 20, 100, 50} becomes left 10, top 20, right 110, bottom 70.
    if (d.clip[2] > 0 && d.clip[3] > 0) return {d.clip[0], d.clip[1], d.clip[0] + d.clip[2], d.clip[1] + d.clip[3]};
    return {0, 0, d.viewportWidth, d.viewportHeight};
}

// Copies a rectangle between the frame buffer and host memory through a lock of the
// window; a rectangle not wholly on the surface copies nothing.
int copyRect(int x, int y, int width, int height, uint8_t* toHost, const uint8_t* fromHost, int pitch) {
    LockInfo* info = QUARVE_lockwindow();
    if (!info) return 0;
    // This reverses the pixel kinds QUARVE_lockwindow writes: kind 4 is 2 bytes, kind 5 is 3 bytes
    // and any other kind is 4 bytes.
    const int bytes = info->pixelKind == 4 ? 2 : info->pixelKind == 5 ? 3 : 4;
    // The sums are taken in 64 bits, so a large x plus width cannot wrap and pass the test. A
    // pitch of 0 is allowed and means packed rows.
    const bool inside = x >= 0 && y >= 0 && width > 0 && height > 0 && int64_t{x} + width <= info->width &&
                        int64_t{y} + height <= info->height && (toHost || fromHost) && pitch >= 0;
    if (!inside) {
        // The lock taken above is released on every exit, or the scene it closed would stay
        // closed.
        releaseLock();
        return 0;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytes;
    // For example, a 100-pixel-wide rectangle at 4 bytes per pixel with pitch 0 steps 400 bytes
    // per host row.
    const std::size_t hostPitch = pitch == 0 ? rowBytes : static_cast<std::size_t>(pitch);
    auto* surface = static_cast<uint8_t*>(info->bits) + static_cast<std::size_t>(y) * info->pitch +
                    static_cast<std::size_t>(x) * bytes;
    for (int row = 0; row < height; ++row) {
        uint8_t* line = surface + static_cast<std::size_t>(row) * info->pitch;
        // There is one copy per row because the surface pitch can be larger than the row width.
        if (toHost) fastCopy(toHost + row * hostPitch, line, rowBytes);
        else fastCopy(line, fromHost + row * hostPitch, rowBytes);
    }
    // The answer is the release's result, so a finished copy still reports 0 if the unlock fails.
    return releaseLock();
}

// The lost-device loop: waits, calling the host's idle callback every 10 ms, until the
// device can be reset, then resets it and puts back everything the reset forgot.
void recoverDevice(Driver& d) {
    // The host hears 0 only once per loss, since the flag stays false through the retries.
    if (d.deviceUsable) {
        if (d.pauseCallback) reinterpret_cast<PauseCallback>(d.pauseCallback)(0);
        d.deviceUsable = false;
    }
    for (;;) {
        const HRESULT level = d.device->TestCooperativeLevel();
        // At any other level the device is still lost, so the loop skips the reset and waits.
        if (level == kOk || level == kErrDeviceNotReset) {
            releaseSurfaces(d);
            // If Reset fails, the surfaces stay released and the next pass tries again.
            if (!failed(d.device->Reset(&d.present))) {
                fetchSurfaces(d);
                createVertexBatch();
                d.currentWindow = 2;
                break;
            }
        }
        if (d.idleCallback) reinterpret_cast<IdleCallback>(d.idleCallback)(d.idleContext);
        platform::clock().sleep(10);
    }
    // The device is marked ready before its states are put back and before the host hears 1.
    d.deviceReady = true;
    reapplyDeviceStates();
    if (d.pauseCallback) reinterpret_cast<PauseCallback>(d.pauseCallback)(1);
    d.deviceUsable = true;
}

}  // namespace

// Returns 1 when nothing is locked. With no target, or a failed unlock, it returns 0 and keeps the
// lock recorded so a later call can retry. On success it reopens the scene that QUARVE_lockwindow
// closed.
int releaseLock() {
    Driver& d = driver();
    if (!d.locked) return 1;
    Direct3DSurface8* target = lockTarget(d);
    if (!target || failed(target->UnlockRect())) return 0;
    d.lockInfo = LockInfo{};
    d.locked = false;
    notifyLock(d, 0);
    openScene();
    return 1;
}

// Fails without a ready device. Otherwise the viewport covers the clip area, or the whole mode,
// with depth running from 0 to the far value.
bool applyViewport() {
    Driver& d = driver();
    if (!d.device || !d.deviceReady) return false;
    const Rect area = clipArea(d);
    float maxZ;
    std::memcpy(&maxZ, &kMaxZBits, 4);
    const Viewport viewport{static_cast<uint32_t>(area.left), static_cast<uint32_t>(area.top),
                            static_cast<uint32_t>(area.right - area.left), static_cast<uint32_t>(area.bottom - area.top),
                            0.0f, maxZ};
    return !failed(d.device->SetViewport(&viewport));
}

}  // namespace quarve

using namespace quarve;

extern "C" {

int QUARVE_window(int id) {
    Driver& d = driver();
    // The requested id goes into cache slot 59 even when the switch below fails.
    d.cache.set(59, 0, id);
    if (id == d.currentWindow) return 1;
    if (id == 2) {
        if (!d.device || !d.backBuffer) return 0;
        // Any lock is released and queued drawing is flushed before the target changes, so the
        // batch lands on the old target.
        releaseLock();
        if (d.sceneOpen) flushBatch();
        if (failed(d.device->SetRenderTarget(d.backBuffer, d.depthSurface))) return 0;
        // The driver holds both surfaces without references; drop the ones just added.
        d.backBuffer->Release();
        if (d.depthSurface) d.depthSurface->Release();
        d.currentWindow = 2;
        return 1;
    }
    // Window 3 needs a depth surface. Switching to it changes only the current id, not the render
    // target.
    if (id == 3 && d.depthSurface) {
        releaseLock();
        d.currentWindow = 3;
        return 1;
    }
    return 0;
}

int QUARVE_createwindow(int, int, int, int) { return 0; }
int QUARVE_getwindowtexture(int) { return 0; }
int QUARVE_destroywindow(int) { return 1; }

int QUARVE_clip(int x0, int y0, int x1, int y1) {
    Driver& d = driver();
    if (!d.device || !d.deviceReady) return 0;
    // An empty or inverted rectangle removes the clip.
    const int64_t width = int64_t{x1} - x0, height = int64_t{y1} - y0;
    if (width <= 0 || height <= 0) {
        std::memset(d.clip, 0, sizeof d.clip);  // no clip: the whole target
    } else {
        // For example, on a 640x480 mode, clip(-10, 5, 900, 300) clamps to left 0, top 5, right
        // 640, bottom 300 and stores {0, 5, 640, 295}.
        const int64_t left = std::max<int64_t>(x0, 0), top = std::max<int64_t>(y0, 0);
        const int64_t right = std::min<int64_t>(x1, d.viewportWidth), bottom = std::min<int64_t>(y1, d.viewportHeight);
        // Returning here leaves the previous clip and viewport in place.
        if (right <= left || bottom <= top) return 0;  // wholly off the target
        d.clip[0] = static_cast<int>(left);
        d.clip[1] = static_cast<int>(top);
        d.clip[2] = static_cast<int>(right - left);
        d.clip[3] = static_cast<int>(bottom - top);
    }
    // Queued drawing is flushed under the old viewport. The scene is reopened whether or not the
    // new viewport was set.
    flushBatch();
    closeScene();
    const bool set = applyViewport();
    openScene();
    return set ? 1 : 0;
}

int QUARVE_clearwindow() {
    return guardedOr<int>(0, [&]() -> int {
        Driver& d = driver();
        releaseLock();
        if (!prepareDevice()) return 0;
        // Window 3 clears no colour. Depth is cleared only with a depth surface, and stencil only
        // with both the stencil flag and a depth surface; with nothing to clear, the call counts
        // as success.
        uint32_t flags = d.currentWindow == 3 ? 0u : static_cast<uint32_t>(ClearTarget);
        if (d.depthSurface) flags |= ClearZBuffer;
        if (d.stencil && d.depthSurface) flags |= ClearStencil;
        if (flags == 0) return 1;
        const Rect area = clipArea(d);
        // The colour comes from cache slot 3 (0 when unset), and only the clip area is cleared.
        const auto colour = static_cast<uint32_t>(d.cache.get(3, 0).value_or(0));
        return failed(d.device->Clear(1, &area, flags, colour, d.clearDepth, 0)) ? 0 : 1;
    });
}

LockInfo* QUARVE_lockwindow() {
    Driver& d = driver();
    Direct3DSurface8* target = lockTarget(d);
    if (!target || !d.deviceReady) return nullptr;
    // Any earlier lock is released and the batch flushed, and the scene is closed, so drawing and
    // the lock never overlap.
    releaseLock();
    flushBatch();
    closeScene();
    notifyLock(d, 1);
    LockedRect locked{};
    if (failed(target->LockRect(&locked, nullptr, LockNoSysLock))) {
        notifyLock(d, 0);
        return nullptr;
    }
    const int bytes = bytesPerPixel(target->format());
    // Only 2-, 3- and 4-byte formats are handed out; any other format is unlocked at once and the
    // host is told 0.
    if (bytes < 2 || bytes > 4) {
        target->UnlockRect();
        notifyLock(d, 0);
        return nullptr;
    }
    d.lockInfo.bits = locked.bits;
    d.lockInfo.pitch = locked.pitch;
    d.lockInfo.pixelKind = bytes == 2 ? 4 : bytes == 3 ? 5 : 6;
    d.lockInfo.width = static_cast<int32_t>(target->width());
    d.lockInfo.height = static_cast<int32_t>(target->height());
    d.locked = true;
    // The record lives in the driver and stays valid until releaseLock clears it.
    return &d.lockInfo;
}

int QUARVE_unlockwindow(int) { return releaseLock(); }

int QUARVE_readrect(int x, int y, int width, int height, void* buffer) {
    return copyRect(x, y, width, height, static_cast<uint8_t*>(buffer), nullptr, 0);
}
int QUARVE_writerect(int x, int y, int width, int height, const void* buffer) {
    return copyRect(x, y, width, height, nullptr, static_cast<const uint8_t*>(buffer), 0);
}
int QUARVE_readrect_pitch(int x, int y, int width, int height, void* buffer, int pitch) {
    return copyRect(x, y, width, height, static_cast<uint8_t*>(buffer), nullptr, pitch);
}
int QUARVE_writerect_pitch(int x, int y, int width, int height, const void* buffer, int pitch) {
    return copyRect(x, y, width, height, nullptr, static_cast<const uint8_t*>(buffer), pitch);
}

int QUARVE_sync(int mode) {
    Driver& d = driver();
    // Mode 0 locks and releases the back buffer, which flushes queued drawing first. Mode 2 spins
    // until vertical blank or a failed status query. Other modes do nothing, and the answer is
    // always 0.
    if (mode == 0) {
        if (QUARVE_lockwindow()) releaseLock();
    } else if (mode == 2 && d.device) {
        RasterStatus status{};
        while (!failed(d.device->GetRasterStatus(&status)) && !status.inVBlank) {
        }
    }
    return 0;
}

int QUARVE_pageflip() {
    Driver& d = driver();
    QUARVE_idle();
    if (d.locked) {
        raiseMessage("dx8\\dx8wind", 272, "pageflip called while buffer was locked\n");
        // Nothing may draw into or present a locked target.
        releaseLock();
    }
    flushBatch();
    closeScene();
    if (!d.device || !d.deviceReady) return 0;
    // When the device is lost, this frame is not presented, and recoverDevice blocks until a reset
    // succeeds.
    if (d.device->TestCooperativeLevel() == kOk) {
        d.device->Present(nullptr, nullptr, d.hostWindow, nullptr);
    } else {
        recoverDevice(d);
    }
    d.counters = Driver::FrameCounters{};
    // The next frame's scene opens here, and the answer is whether it opened.
    return openScene() ? 1 : 0;
}

}  // extern "C"
