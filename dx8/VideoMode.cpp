// QUARVE_setvideomode and QUARVE_restore with their window-thread handlers: formats,
// device creation or reset with the retry at smaller sizes, the fixed device states,
// and the release of everything.
#include "dx8/VideoMode.h"

#include <cstdlib>
#include <cstring>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "dx8/Capabilities.h"
#include "dx8/CrossThreadRequest.h"
#include "dx8/DeviceStates.h"
#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"
#include "dx8/Environment.h"

namespace quarve {
namespace {

using namespace d3d8;

// Timeout in milliseconds for both cross-thread requests; a mode set that gets no answer in time
// counts as 0, and a restore that gets none is done on the calling thread instead.
constexpr uint32_t kCrossThreadWaitMs = 10000;

// Texture format ids and their Direct3D formats (ids without a format are absent).
struct TextureFormatId {
    int id;
    Format format;
};
// Each id is an index into formatTable, so every id must fit that table; ids missing from this
// list stay 0 after the probe.
constexpr TextureFormatId kTextureFormats[] = {{2, FmtP8},   {3, FmtA1R5G5B5}, {4, FmtR5G6B5}, {5, FmtR8G8B8},
                                               {6, FmtA8R8G8B8}, {7, FmtA4R4G4B4}, {12, FmtDxt1}, {13, FmtDxt3},
                                               {16, FmtV8U8}, {17, FmtX8L8V8U8}, {18, FmtL6V5U5}};

bool ok(HRESULT result) { return !failed(result); }

// Puts a float's bit pattern into an integer for states that take floats through a 32-bit value;
// memcpy copies the four bytes without breaking aliasing rules, e.g. 0.0f gives 0.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// First depth format the adapter offers with the render target; sets depth bits and the
// stencil flag. With no depth requested it succeeds at once.
bool chooseDepthFormat(Driver& d, Format adapterFormat, Format renderTarget) {
    // Cleared before the early return so a mode without depth keeps no format or stencil flag from
    // an earlier mode set.
    d.depthFormat = FmtUnknown;
    d.stencil = false;
    if (d.depthBits == 0) return true;
    // A 16-bit request tries D16 first and then the wider formats; any other nonzero request tries
    // the 32-bit formats first and D16 and D15S1 last.
    static constexpr Format k16[] = {FmtD16, FmtD32, FmtD24S8, FmtD24X8, FmtD24X4S4, FmtD15S1};
    static constexpr Format k32[] = {FmtD32, FmtD24S8, FmtD24X8, FmtD24X4S4, FmtD16, FmtD15S1};
    for (Format format : d.depthBits == 16 ? k16 : k32) {
        // A candidate must work as a depth surface on the adapter format and must also match the
        // render-target format.
        if (!ok(d.d3d->CheckDeviceFormat(d.selectedOrdinal, DevTypeHal, adapterFormat, UsageDepthStencil, RtypeSurface,
                                         format)) ||
            !ok(d.d3d->CheckDepthStencilMatch(d.selectedOrdinal, DevTypeHal, adapterFormat, renderTarget, format)))
            continue;
        d.depthFormat = format;
        // depthBits now holds the width actually found, e.g. a 32-bit request that only passes D16
        // leaves 16; D24X8 and D24X4S4 count as 32.
        d.depthBits = (format == FmtD16 || format == FmtD15S1) ? 16 : 32;
        d.stencil = format == FmtD15S1 || format == FmtD24S8 || format == FmtD24X4S4;
        return true;
    }
    // Nothing passed: depthFormat stays FmtUnknown and depthBits is untouched, and callers treat
    // this as a failed mode.
    return false;
}

}  // namespace

// Releases the surfaces and the batch the driver holds; each pointer is cleared as it
// goes, so a failed reset leaves nothing to release twice.
void releaseSurfaces(Driver& d) {
    // Only the batch is released: fetchSurfaces gives back the references for these two pointers
    // as soon as it stores them.
    d.backBuffer = nullptr;
    d.depthSurface = nullptr;
    if (d.vertexBatch) {
        d.vertexBatch->Release();
        d.vertexBatch = nullptr;
    }
}

// Stores the back buffer and depth surface but releases the references at once, so the pointers
// stay valid only while the device holds the surfaces; a failed get stores null, and with no depth
// the depth pointer is null.
void fetchSurfaces(Driver& d) {
    if (ok(d.device->GetBackBuffer(0, BackBufferMono, &d.backBuffer))) d.backBuffer->Release();
    else d.backBuffer = nullptr;
    if (d.depthBits > 0 && ok(d.device->GetDepthStencilSurface(&d.depthSurface))) d.depthSurface->Release();
    else d.depthSurface = nullptr;
}

namespace {

void probeTextureFormats(Driver& d) {
    // Zeroed first, so any id not probed below reads as unsupported.
    std::memset(d.formatTable, 0, sizeof d.formatTable);
    for (const TextureFormatId& f : kTextureFormats)
        d.formatTable[f.id] =
            ok(d.d3d->CheckDeviceFormat(d.selectedOrdinal, DevTypeHal, FmtR5G6B5, 0, RtypeTexture, f.format)) ? 1 : 0;
}

// Called only on the first mode set of a device. If the adapter identifier cannot be read, the
// card class passed to readCapabilities is 0. The gamma ramp is read from the new device.
void readFirstModeSetValues(Driver& d) {
    Caps caps;
    if (ok(d.device->GetDeviceCaps(&caps))) {
        AdapterIdentifier identifier;
        int cardClass = 0;
        if (ok(d.d3d->GetAdapterIdentifier(d.selectedOrdinal, EnumNoWhql, &identifier)))
            cardClass = cardClassOf(identifier.vendorId, identifier.deviceId);
        readCapabilities(d, caps, cardClass);
    }
    probeTextureFormats(d);
    d.device->GetGammaRamp(&d.savedGamma);
    std::memset(d.clip, 0, sizeof d.clip);
}

// Returns 1 with a ready device or 0. An index that is out of range or lacks flag 1 gives 640x480
// at 16 bits.
int setMode(platform::HWND window, int modeIndex, int buffers) {
    Driver& d = driver();
    if (!d.d3d) return 0;
    int width = 640, height = 480, bpp = 16;
    if (modeIndex >= 0 && modeIndex < kModeTableSize && (d.modes[modeIndex].flags & 1)) {
        width = d.modes[modeIndex].width;
        height = d.modes[modeIndex].height;
        bpp = d.modes[modeIndex].bpp;
    }
    const int requestedDepth = d.depthBits;

    PresentParameters p{};
    bool chosen = false;
    if (d.windowedMode) {
        DisplayMode desktop;
        if (ok(d.d3d->GetAdapterDisplayMode(d.selectedOrdinal, &desktop))) {
            // A desktop is accepted only at 16 or 32 bits and at least 640 wide; otherwise the
            // full-screen path below is tried.
            const int desktopBits = bytesPerPixel(desktop.format) * 8;
            const Format format = desktopBits == 16 ? FmtR5G6B5 : FmtX8R8G8B8;
            if ((desktopBits == 16 || desktopBits == 32) && desktop.width >= 640 &&
                ok(d.d3d->CheckDeviceFormat(d.selectedOrdinal, DevTypeHal, format, UsageRenderTarget, RtypeSurface,
                                            format)) &&
                ok(d.d3d->CheckDeviceType(d.selectedOrdinal, DevTypeHal, format, format, 1)) &&
                chooseDepthFormat(d, format, format)) {
                // The back buffer is clipped to the desktop, e.g. a 1024x768 mode on an 800x600
                // desktop gives 800x600, and the bit depth follows the desktop.
                width = std::min<int>(width, static_cast<int>(desktop.width));
                height = std::min<int>(height, static_cast<int>(desktop.height));
                bpp = desktopBits;
                p.backBufferFormat = format;
                p.deviceWindow = window;
                p.windowed = 1;
                chosen = true;
            }
        }
        // When the windowed path is not taken, depthBits is left at the request for the
        // full-screen search.
        d.depthBits = chosen ? d.depthBits : requestedDepth;
    }
    if (!chosen) {
        // Full screen takes only 16 or 32 bits, e.g. 24 becomes 16 with R5G6B5.
        if (bpp != 32) bpp = 16;
        const Format format = bpp == 16 ? FmtR5G6B5 : FmtX8R8G8B8;
        if (!ok(d.d3d->CheckDeviceFormat(d.selectedOrdinal, DevTypeHal, format, UsageRenderTarget, RtypeSurface, format)) ||
            !ok(d.d3d->CheckDeviceType(d.selectedOrdinal, DevTypeHal, format, format, 0)) ||
            !chooseDepthFormat(d, format, format))
            return 0;
        p.backBufferFormat = format;
        p.deviceWindow = d.hostWindow;
        p.windowed = 0;
    }
    // Counts below 1 become 1; backBufferCount excludes the front buffer, so 2 buffers give a
    // count of 1.
    buffers = std::max(buffers, 1);
    p.backBufferCount = static_cast<uint32_t>(buffers - 1);
    p.multiSampleType = 0;
    p.swapEffect = SwapFlip;
    p.enableAutoDepthStencil = d.depthBits > 0;
    p.autoDepthStencilFormat = d.depthBits > 0 ? d.depthFormat : FmtUnknown;
    p.flags = PresentFlagLockableBackBuffer;

    // A device is created when none exists or after a restore set firstModeSet; otherwise the
    // existing device is Reset.
    const bool first = d.firstModeSet || !d.device;
    clearAppliedStates();
    // Before a Reset, the driver's objects built on the old device are dropped, its surface
    // pointers are cleared and the scene is ended.
    if (!first) {
        deviceStates().releaseForModeSet();
        deviceStates().resetTextures();
        deviceStates().destroyWindows();
        releaseSurfaces(d);
        closeScene();
    }

    HRESULT result;
    // Only out-of-video-memory errors retry, each time one size smaller: any width of 1600 or more
    // goes to 1280x1024, then 1024x768, 800x600 and 640x480. Other widths, such as 1152 or 640,
    // stop at once.
    for (;;) {
        p.backBufferWidth = static_cast<uint32_t>(width);
        p.backBufferHeight = static_cast<uint32_t>(height);
        if (first) {
            result = d.d3d->CreateDevice(d.selectedOrdinal, DevTypeHal, p.deviceWindow,
                                         CreateMultithreaded | CreateSoftwareVertexProcessing, &p, &d.device);
        } else {
            result = d.device->Reset(&p);
        }
        if (result != kErrOutOfVideoMemory) break;
        if (width >= 1600) width = 1280, height = 1024;
        else if (width == 1280) width = 1024, height = 768;
        else if (width == 1024) width = 800, height = 600;
        else if (width == 800) width = 640, height = 480;
        else break;
    }
    // A failed creation clears the device pointer, while a failed Reset keeps the device for a
    // later Reset or release. With deviceReady false, openScene and afterModeSet do nothing.
    if (failed(result)) {
        if (first) d.device = nullptr;
        d.deviceReady = false;
        return 0;
    }
    d.present = p;
    d.deviceReady = true;
    // Every mode with flag 1 records the buffers just set, plus one surface when there is depth.
    for (ModeEntry& entry : d.modes) {
        if (!(entry.flags & 1)) continue;
        entry.surfaceCount = buffers + (d.depthBits > 0 ? 1 : 0);
        entry.colourBufferCount = buffers;
    }
    // The viewport uses the final size, which may be smaller after the retries above, with depth
    // from 0 to 1.
    const Viewport viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0.0f, 1.0f};
    d.device->SetViewport(&viewport);
    openScene();
    fetchSurfaces(d);
    d.viewportWidth = width;
    d.viewportHeight = height;

    // This block runs only until firstModeSet is cleared; restoreNow sets it again.
    if (d.firstModeSet) {
        readFirstModeSetValues(d);
        if (d.depthBits > 0 && d.stencil) {
            QUARVE_setstate(48, 7);
            QUARVE_setstate(52, 1);
            QUARVE_setstate(53, 1);
            QUARVE_setstate(54, 1);
            QUARVE_setstate(47, 0);
        }
        d.firstModeSet = false;
    }
    // Refreshed on every mode set because each one may pick a different depth format.
    d.caps.word[kCapsStencil] = d.stencil ? 1 : 0;

    Caps caps{};
    d.device->GetDeviceCaps(&caps);
    uint32_t memory = d.device->GetAvailableTextureMem();
    // Separate texture memories are shared out per unit, e.g. 32 MB with 2 units reports 16 MB.
    if ((caps.devCaps & DevCapsSeparateTextureMemories) && caps.maxSimultaneousTextures > 1)
        memory /= caps.maxSimultaneousTextures;
    d.gathered.textureRamSize = static_cast<int>(memory);

    // The batch released by releaseSurfaces before a Reset is made again here.
    createVertexBatch();
    d.currentWindow = 2;
    d.deviceUsable = true;
    return 1;
}

}  // namespace

// The transforms are skipped for card class 21. The projection keeps w equal to z plus zNear; its
// m[2][2] is 1 + 1/65534, about 1.0000153.
void applyFixedStates(Driver& d) {
    Direct3DDevice8* dev = d.device;
    if (d.cardClass != 21) {
        Matrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        dev->SetTransform(TsWorld, &identity);
        dev->SetTransform(TsView, &identity);
        const float zNear = 1.0f, zFar = 65535.0f;
        Matrix projection{};
        projection.m[0][0] = projection.m[1][1] = 1.0f;
        projection.m[2][2] = 1.0f + zNear / (zFar - zNear);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = 0.0f;
        projection.m[3][3] = zNear;
        dev->SetTransform(TsProjection, &projection);
    }
    // Blending uses source alpha, and the alpha test passes only alpha above 0, so fully
    // transparent texels write nothing.
    dev->SetRenderState(RsAlphaBlendEnable, 1);
    dev->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    dev->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    dev->SetRenderState(RsAlphaTestEnable, 1);
    dev->SetRenderState(RsAlphaFunc, CmpGreater);
    dev->SetRenderState(RsAlphaRef, 0);
    const bool depth = d.depthBits > 0;
    // Without a depth buffer, depth testing and writing are off and the compare always passes.
    dev->SetRenderState(RsZEnable, depth ? ZbTrue : ZbFalse);
    dev->SetRenderState(RsZWriteEnable, depth ? 1 : 0);
    dev->SetRenderState(RsZFunc, depth ? CmpLessEqual : CmpAlways);
    // Stage 0 multiplies the texture by the diffuse colour for both colour and alpha, with linear
    // filtering and clamped coordinates.
    dev->SetTextureStageState(0, TssMagFilter, TexfLinear);
    dev->SetTextureStageState(0, TssMinFilter, TexfLinear);
    dev->SetTextureStageState(0, TssColorOp, TopModulate);
    dev->SetTextureStageState(0, TssColorArg1, TaTexture);
    dev->SetTextureStageState(0, TssColorArg2, TaDiffuse);
    dev->SetTextureStageState(0, TssAlphaOp, TopModulate);
    dev->SetTextureStageState(0, TssAlphaArg1, TaTexture);
    dev->SetTextureStageState(0, TssAlphaArg2, TaDiffuse);
    dev->SetTextureStageState(0, TssAddressU, TaddressClamp);
    dev->SetTextureStageState(0, TssAddressV, TaddressClamp);
    dev->SetRenderState(RsShadeMode, ShadeGouraud);
    dev->SetRenderState(RsClipping, 0);
    dev->SetRenderState(RsLighting, 0);
    // Wireframe only when DX8_WIREFRAME is set and atoi reads it as nonzero; "0" or a non-numeric
    // value gives solid fill.
    dev->SetRenderState(RsFillMode, environmentValue("DX8_WIREFRAME") && std::atoi(environmentValue("DX8_WIREFRAME"))
                                        ? FillWireframe
                                        : FillSolid);
    dev->SetRenderState(RsDitherEnable, 1);
    dev->SetRenderState(RsSpecularEnable, 0);
    dev->SetRenderState(RsFogEnable, 0);
    dev->SetRenderState(RsFogColor, 0xFFFFFF);
    dev->SetRenderState(RsFogTableMode, FogNone);
    dev->SetRenderState(RsFogVertexMode, FogNone);
    dev->SetRenderState(RsFogStart, floatBits(0.0f));
    dev->SetRenderState(RsFogEnd, 1);
    dev->SetRenderState(RsTextureFactor, 0xFFFFFFFFu);
}

namespace {

// After every mode set, on the caller's thread: defaults, the mode-set counter, the
// fixed states, window 2 and the lock probe.
void afterModeSet() {
    Driver& d = driver();
    // Called after every mode-set attempt, including failed ones; this guard makes a failure do
    // nothing here.
    if (!d.device || !d.deviceReady) return;
    openScene();
    deviceStates().applyDefaults();
    // Counted on the calling thread, once for each mode set that left a ready device.
    QUARVE_setstate(62, QUARVE_getstate(62) + 1);
    applyFixedStates(d);
    QUARVE_setstate(7, 1);
    QUARVE_setstate(11, 3);
    QUARVE_setstate(11, 1);
    deviceStates().selectWindow(2);
    d.cache.set(29, 0, deviceStates().probeLock());
}

// Releases the device and the Direct3D object, calling Release until the count reaches zero, and
// clears the selection. After this, setMode returns 0 until d.d3d is set again, and the next mode
// set creates a new device.
void restoreNow() {
    Driver& d = driver();
    d.cache.set(61, 0, 0);
    // The window is unlocked and the scene ended while the device still exists, before the windows
    // and textures are destroyed.
    if (d.device) {
        deviceStates().unlockWindow();
        closeScene();
        deviceStates().destroyWindows();
        deviceStates().resetTextures();
    }
    releaseSurfaces(d);
    if (d.device) {
        while (d.device->Release() > 0) {
        }
        d.device = nullptr;
    }
    if (d.d3d) {
        while (d.d3d->Release() > 0) {
        }
        d.d3d = nullptr;
    }
    d.deviceReady = false;
    d.sceneOpen = false;
    d.selectedIndex = 0;
    d.selectedOrdinal = 0;
    d.displaySelected = false;
    d.messageCallback = nullptr;
    d.hostWindow = nullptr;
    d.firstModeSet = true;
}

// A request goes across threads only when the host registered a message handler and its window
// belongs to another thread.
bool crossThreadNeeded(const Driver& d) {
    return d.host.registerMessageHandler && d.hostWindow && !d.hostWindow->ownedByCallingThread();
}

// The host's getHostWindow callback, when given, decides which window receives the request.
platform::HWND requestWindow(const Driver& d) { return d.host.getHostWindow ? d.host.getHostWindow() : d.hostWindow; }

void exitRoutine() {
    Driver& d = driver();
    // Cleared even when the driver was never initialised.
    d.cache.set(61, 0, 0);
    // The host's window thread may be gone by now: restore here.
    if (d.initialised) {
        restoreNow();
        d.initialised = false;
    }
}

}  // namespace

bool openScene() {
    Driver& d = driver();
    // Idempotent: BeginScene is called only when no scene is open and the device is ready, and a
    // failed call leaves the scene closed.
    if (!d.sceneOpen && d.device && d.deviceReady && ok(d.device->BeginScene())) d.sceneOpen = true;
    return d.sceneOpen;
}

void closeScene() {
    Driver& d = driver();
    // The flag is cleared even without a device, so a later openScene starts over.
    if (d.sceneOpen && d.device) d.device->EndScene();
    d.sceneOpen = false;
}

void releaseDevice() {
    // Pending requests are dropped first, so any mode-set or restore message still queued finds no
    // request and does nothing.
    CrossThreadRequest::clearAll();
    restoreNow();
}

// wParam is the mode index and lParam the buffer count; with done set, the message has to match a
// pending request.
intptr_t modeSetHandler(intptr_t, platform::HWND window, uint32_t, uintptr_t wParam, intptr_t lParam, int* done) {
    std::shared_ptr<CrossThreadRequest> request;
    if (done) {
        request = CrossThreadRequest::take(kModeSetMessage);
        if (!request) {  // stale message of a request its caller gave up on
            *done = 0;
            return 0;
        }
    }
    const int result = setMode(window, static_cast<int>(wParam), static_cast<int>(lParam));
    if (done) {
        *done = result;
        // Hands the result to the caller that is waiting in CrossThreadRequest::run.
        request->finish(result);
    }
    return result;
}

// Works like modeSetHandler but always reports 1 once the restore has run.
intptr_t restoreHandler(intptr_t, platform::HWND, uint32_t, uintptr_t, intptr_t, int* done) {
    std::shared_ptr<CrossThreadRequest> request;
    if (done) {
        request = CrossThreadRequest::take(kRestoreMessage);
        if (!request) {
            *done = 0;
            return 0;
        }
    }
    restoreNow();
    if (done) {
        *done = 1;
        request->finish(1);
    }
    return 1;
}

void registerExitRoutine() {
    // A function-local static's destructor is registered with this module's handle, so
    // it runs when the module is unloaded as well as at process exit.
    struct ExitRoutine {
        ~ExitRoutine() { exitRoutine(); }
    };
    // Constructed on the first call only, so later calls do not register the routine again.
    static ExitRoutine routine;
    (void)routine;
}

}  // namespace quarve

// Returns 1 when the mode is set, otherwise 0. An invalid mode becomes 1, e.g. 99 with 20 modes. A
// depthKind of 1 gives 16 bits, 2 gives 32, and anything else gives no depth. afterModeSet always
// runs on the calling thread, even after a cross-thread set.
extern "C" int QUARVE_setvideomode(int mode, int buffers, int depthKind) {
    return guardedOr<int>(0, [&]() -> int {
        using namespace quarve;
        Driver& d = driver();
        if (mode < 0 || mode >= d.modeCount || mode >= kModeTableSize || !(d.modes[mode].flags & 1)) mode = 1;
        d.depthBits = depthKind == 1 ? 16 : depthKind == 2 ? 32 : 0;
        int result;
        if (crossThreadNeeded(d)) {
            result = CrossThreadRequest::run(requestWindow(d), kModeSetMessage, static_cast<uintptr_t>(mode), buffers,
                                             kCrossThreadWaitMs)
                         .value_or(0);
        } else {
            result = static_cast<int>(modeSetHandler(0, d.hostWindow, kModeSetMessage, static_cast<uintptr_t>(mode),
                                                     buffers, nullptr));
        }
        afterModeSet();
        return result;
    });
}

// Returns 0 before initialisation and 1 otherwise. If the cross-thread request times out or is not
// delivered, the restore runs on the calling thread.
extern "C" int QUARVE_restore() {
    return guardedOr<int>(0, [&]() -> int {
        using namespace quarve;
        Driver& d = driver();
        if (!d.initialised) return 0;
        if (crossThreadNeeded(d) &&
            CrossThreadRequest::run(requestWindow(d), kRestoreMessage, 0, 0, kCrossThreadWaitMs).has_value()) {
            d.initialised = false;
            return 1;
        }
        restoreNow();
        d.initialised = false;
        return 1;
    });
}
