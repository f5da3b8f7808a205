/*
 * Implements the device: a swap chain (front surface, one to three back buffers and an optional
 * depth surface) built by buildSwapChain at creation and on Reset, plus tables of render states,
 * stage states, transforms, textures and palettes. Draw calls pass checkDraw and their own
 * argument checks, then draw() packs the current state for the rasterizer. Textures and vertex
 * buffers register in live sets, so memory budgets are summed from them and their release reaches
 * textureGone or vertexBufferGone. Misuse is recorded rather than thrown, and accessors expose the
 * front frame, counts and a draw log.
 */
#include "platform/d3d8/Direct3DDevice8.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d3d8/Direct3D8.h"
#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/raster/Rasterizer.h"

namespace d3d8 {
namespace {

// Render states store float settings such as fog end as raw bits. memcpy copies the float's bit
// pattern without reading it through an integer pointer.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Counts the vertices a draw reads. For example, 4 triangles read 12 vertices as a list but 6 as a
// strip or fan. Unknown types give 0.
uint32_t verticesFor(PrimitiveType type, uint32_t primitives) {
    switch (type) {
    case PtPointList: return primitives;
    case PtLineList: return primitives * 2;
    case PtLineStrip: return primitives + 1;
    case PtTriangleList: return primitives * 3;
    case PtTriangleStrip: case PtTriangleFan: return primitives + 2;
    }
    return 0;
}

// Counts devices constructed and not yet destroyed, across all threads.
std::atomic<int> g_liveDevices{0};

}  // namespace

int Direct3DDevice8::liveDevices() { return g_liveDevices.load(); }

// readsPerVerticalBlank is raised to at least 1, so GetRasterStatus never divides by zero.
// adapters.at throws on a bad ordinal, which CreateDevice rejects first.
Direct3DDevice8::Direct3DDevice8(Direct3D8* parent, const MachineProfile& profile, uint32_t adapter,
                                 platform::HWND focusWindow, uint32_t flags)
    : Unknown(true), m_parent(parent), m_adapterProfile(profile.adapters.at(adapter)),
      m_pitchPadding(profile.pitchPadding), m_readsPerVerticalBlank(std::max(1, profile.readsPerVerticalBlank)),
      m_adapter(adapter), m_focusWindow(focusWindow), m_flags(flags) {
    // The parent stays alive as long as any device does; the destructor drops this reference.
    m_parent->AddRef();
    ++g_liveDevices;
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0..255 over the full 16-bit range: 0 gives 0 and 255 gives
        // 65535, so the default ramp is the identity.
        const auto level = static_cast<uint16_t>(i * 257);
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = level;
    }
}

Direct3DDevice8::~Direct3DDevice8() {
    // Resources the caller still holds keep a pointer to the device; a real device would
    // leak them the same way. Forget them so their release does not reach us.
    for (Direct3DTexture8* texture : m_liveTextures) texture->m_device = nullptr;
    for (Direct3DVertexBuffer8* buffer : m_liveBuffers) buffer->m_device = nullptr;
    m_parent->Release();
    --g_liveDevices;
}

// Only devices created with CreateMultithreaded lock; others get an empty lock that holds nothing.
// The mutex is recursive because guarded methods call other guarded ones, such as Reset calling
// buildSwapChain.
std::unique_lock<std::recursive_mutex> Direct3DDevice8::guard() {
    if (m_flags & CreateMultithreaded) return std::unique_lock(m_mutex);
    return std::unique_lock<std::recursive_mutex>();
}

// Sums live default-pool buffers and textures only. Swap-chain surfaces are not in these sets, so
// callers add them themselves where needed.
std::size_t Direct3DDevice8::defaultPoolBytes() const {
    std::size_t bytes = 0;
    for (Direct3DVertexBuffer8* buffer : m_liveBuffers)
        if (buffer->pool() == PoolDefault) bytes += buffer->length();
    for (Direct3DTexture8* texture : m_liveTextures)
        if (texture->pool() == PoolDefault) bytes += texture->byteSize();
    return bytes;
}

// Validates the parameters against the adapter, checks the frame-buffer budget, then replaces
// every swap-chain surface and resets all state. Both CreateDevice and Reset use it.
HRESULT Direct3DDevice8::buildSwapChain(const PresentParameters& p) {
    auto lock = guard();
    const Format format = p.backBufferFormat;
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferCount > 3 ||
        !m_adapterProfile.renderTargetFormats.count(format)) {
        recordMisuse(Misuse::BadArgument, "present parameters the adapter cannot show");
        return kErrInvalidCall;
    }
    if (p.enableAutoDepthStencil && !m_adapterProfile.depthFormats.count(p.autoDepthStencilFormat)) {
        recordMisuse(Misuse::BadArgument, "depth format the adapter does not offer");
        return kErrInvalidCall;
    }
    // Example: 640x480 in a 4-byte format with one back buffer needs 307200*4*2 = 2,457,600 bytes
    // for front and back. A 2-byte depth surface adds 614,400, for 3,072,000 in total.
    const std::size_t pixels = static_cast<std::size_t>(p.backBufferWidth) * p.backBufferHeight;
    const uint32_t backBuffers = std::max<uint32_t>(1, p.backBufferCount);
    std::size_t needed = pixels * bytesPerPixel(format) * (backBuffers + 1);
    if (p.enableAutoDepthStencil) needed += pixels * bytesPerPixel(p.autoDepthStencilFormat);
    // Existing default-pool resources share the same frame-buffer memory, so they count against
    // the budget too.
    if (needed + defaultPoolBytes() > m_adapterProfile.frameBufferMemory) return kErrOutOfVideoMemory;

    m_parameters = p;
    // A requested count of 0 becomes 1, so m_backBuffers[0] always exists after a successful
    // build.
    m_parameters.backBufferCount = backBuffers;
    m_front = std::make_unique<Direct3DSurface8>(p.backBufferWidth, p.backBufferHeight, format, UsageRenderTarget,
                                                 PoolDefault, m_pitchPadding);
    m_backBuffers.clear();
    for (uint32_t i = 0; i < backBuffers; ++i)
        m_backBuffers.push_back(std::make_unique<Direct3DSurface8>(p.backBufferWidth, p.backBufferHeight, format,
                                                                   UsageRenderTarget, PoolDefault, m_pitchPadding));
    m_depth.reset();
    if (p.enableAutoDepthStencil)
        m_depth = std::make_unique<Direct3DSurface8>(p.backBufferWidth, p.backBufferHeight, p.autoDepthStencilFormat,
                                                     UsageDepthStencil, PoolDefault, m_pitchPadding);
    // Rendering restarts on the first back buffer and the automatic depth surface, dropping any
    // target set before.
    m_renderTarget = m_backBuffers[0].get();
    m_depthTarget = m_depth.get();
    m_viewport = Viewport{0, 0, p.backBufferWidth, p.backBufferHeight, 0.0f, 1.0f};
    m_inScene = false;
    // Each rebuild restores all default states, so state set before Reset is lost.
    applyDefaultStates();
    return kOk;
}

void Direct3DDevice8::applyDefaultStates() {
    m_renderStates.fill(0);
    auto& rs = m_renderStates;
    // Depth testing starts on only when an automatic depth surface exists.
    rs[RsZEnable] = m_parameters.enableAutoDepthStencil ? ZbTrue : ZbFalse;
    rs[RsFillMode] = FillSolid;
    rs[RsShadeMode] = ShadeGouraud;
    rs[RsZWriteEnable] = 1;
    rs[RsLastPixel] = 1;
    rs[RsSrcBlend] = BlendOne;
    rs[RsDestBlend] = BlendZero;
    rs[RsCullMode] = CullCcw;
    rs[RsZFunc] = CmpLessEqual;
    rs[RsAlphaFunc] = CmpAlways;
    rs[RsFogEnd] = floatBits(1.0f);
    rs[RsFogDensity] = floatBits(1.0f);
    rs[RsStencilFunc] = CmpAlways;
    rs[RsStencilFail] = rs[RsStencilZFail] = rs[RsStencilPass] = StencilKeep;
    rs[RsStencilMask] = rs[RsStencilWriteMask] = 0xFFFFFFFFu;
    rs[RsTextureFactor] = 0xFFFFFFFFu;
    rs[RsClipping] = 1;
    rs[RsLighting] = 1;
    rs[RsColorVertex] = 1;
    for (uint32_t stage = 0; stage < 8; ++stage) {
        auto& ss = m_stageStates[stage];
        ss.fill(0);
        // Only stage 0 starts active: colour is texture times current colour and alpha comes from
        // the texture. Every later stage is disabled, which ends the stage cascade.
        ss[TssColorOp] = stage == 0 ? TopModulate : TopDisable;
        ss[TssAlphaOp] = stage == 0 ? TopSelectArg1 : TopDisable;
        ss[TssColorArg1] = ss[TssAlphaArg1] = TaTexture;
        ss[TssColorArg2] = ss[TssAlphaArg2] = TaCurrent;
        // Each stage starts by reading the texture-coordinate set with its own number.
        ss[TssTexCoordIndex] = stage;
        ss[TssAddressU] = ss[TssAddressV] = ss[TssAddressW] = TaddressWrap;
        ss[TssMagFilter] = ss[TssMinFilter] = TexfPoint;
        ss[TssMipFilter] = TexfNone;
        ss[TssMaxAnisotropy] = 1;
        m_textures[stage] = nullptr;
    }
    Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    // Clearing drops every other transform, such as texture transforms. World, view and projection
    // restart as identity.
    m_transforms.clear();
    m_transforms[TsWorld] = m_transforms[TsView] = m_transforms[TsProjection] = identity;
    m_fvf = 0;
    m_stream = nullptr;
    m_streamStride = 0;
    m_currentPalette = 0;
}

HRESULT Direct3DDevice8::TestCooperativeLevel() {
    auto lock = guard();
    return nextCooperativeLevel();
}

// Texture memory minus the bytes of non-default-pool textures, clamped at 0 instead of wrapping.
// Default-pool resources are not subtracted here.
uint32_t Direct3DDevice8::GetAvailableTextureMem() {
    auto lock = guard();
    const std::size_t total = m_adapterProfile.textureMemory;
    return static_cast<uint32_t>(total > m_managedBytes ? total - m_managedBytes : 0);
}

HRESULT Direct3DDevice8::GetDeviceCaps(Caps* caps) {
    if (!caps) return kErrInvalidCall;
    *caps = m_adapterProfile.caps;
    caps->adapterOrdinal = m_adapter;
    return kOk;
}

HRESULT Direct3DDevice8::Reset(PresentParameters* parameters) {
    auto lock = guard();
    if (!parameters) return kErrInvalidCall;
    // Default-pool resources and any outstanding swap-chain or depth surface references must all
    // be released before Reset succeeds.
    if (defaultPoolBytes() > 0) {
        recordMisuse(Misuse::ResetWithDefaultPoolResource, "Reset while a default-pool resource is alive");
        return kErrInvalidCall;
    }
    // A surface whose reference count is above zero is treated as still held by the caller.
    bool referenced = m_depth && m_depth->referenceCount() > 0;
    for (const auto& buffer : m_backBuffers) referenced = referenced || buffer->referenceCount() > 0;
    if (referenced) {
        recordMisuse(Misuse::ResetWithSurfaceReference, "Reset while a swap-chain or depth surface is referenced");
        return kErrInvalidCall;
    }
    return buildSwapChain(*parameters);
}

// Checks the current target and every back buffer, since a caller may lock a back buffer that is
// not the target.
bool Direct3DDevice8::targetLocked() const {
    if (m_renderTarget && m_renderTarget->locked()) return true;
    for (const auto& buffer : m_backBuffers)
        if (buffer->locked()) return true;
    return false;
}

HRESULT Direct3DDevice8::Present(const Rect*, const Rect*, platform::HWND overrideWindow, const void*) {
    auto lock = guard();
    if (targetLocked()) {
        recordMisuse(Misuse::PresentWhileLocked, "Present while the back buffer is locked");
        return kErrInvalidCall;
    }
    // Example with front F and back buffers A, B: after the swaps the front shows A, slot 0 holds
    // B and slot 1 holds F.
    if (m_parameters.swapEffect == SwapFlip) {
        // The front takes the first back buffer; the chain moves up by one.
        m_front->swapPixels(*m_backBuffers[0]);
        for (std::size_t i = 0; i + 1 < m_backBuffers.size(); ++i) m_backBuffers[i]->swapPixels(*m_backBuffers[i + 1]);
    } else {
        // Other swap effects copy, so the back buffer keeps its contents. Front and back share
        // size, format and padding, so their byte sizes agree.
        std::memcpy(m_front->bits(), m_backBuffers[0]->bits(), m_front->byteSize());
    }
    ++m_presents;
    // The window is chosen in order: the override, then the device window, then the focus window.
    // With none of these, the frame is only counted.
    platform::HWND window = overrideWindow ? overrideWindow : m_parameters.deviceWindow;
    if (!window) window = m_focusWindow;
    if (window) {
        platform::PresentedFrame frame;
        frame.bits = m_front->bits();
        frame.width = static_cast<int>(m_front->width());
        frame.height = static_cast<int>(m_front->height());
        frame.pitch = m_front->pitch();
        frame.format = m_front->format();
        window->present(frame);
    }
    return kOk;
}

// The back-buffer type is ignored. The caller gets a new reference and must release it.
HRESULT Direct3DDevice8::GetBackBuffer(uint32_t index, BackBufferType, Direct3DSurface8** surface) {
    auto lock = guard();
    if (!surface || index >= m_backBuffers.size()) return kErrInvalidCall;
    *surface = m_backBuffers[index].get();
    (*surface)->AddRef();
    return kOk;
}

HRESULT Direct3DDevice8::GetDepthStencilSurface(Direct3DSurface8** surface) {
    auto lock = guard();
    if (!surface) return kErrInvalidCall;
    *surface = m_depthTarget;
    // The depth target can be null after SetRenderTarget with a null depth, or when no automatic
    // depth surface exists.
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

HRESULT Direct3DDevice8::GetRenderTarget(Direct3DSurface8** surface) {
    auto lock = guard();
    if (!surface || !m_renderTarget) return kErrInvalidCall;
    *surface = m_renderTarget;
    (*surface)->AddRef();
    return kOk;
}

HRESULT Direct3DDevice8::SetRenderTarget(Direct3DSurface8* target, Direct3DSurface8* depth) {
    auto lock = guard();
    // Only this device's back buffers are accepted as targets, and a null target keeps the current
    // one. The depth must be the automatic depth surface or null, and null unbinds depth.
    if (target) {
        bool ours = false;
        for (const auto& buffer : m_backBuffers) ours = ours || buffer.get() == target;
        if (!ours) return kErrInvalidCall;
        m_renderTarget = target;
        target->AddRef();
    }
    if (depth && depth != m_depth.get()) return kErrInvalidCall;
    m_depthTarget = depth;
    if (depth) depth->AddRef();
    return kOk;
}

HRESULT Direct3DDevice8::GetRasterStatus(RasterStatus* status) {
    auto lock = guard();
    if (!status) return kErrInvalidCall;
    ++m_rasterReads;
    status->inVBlank = (m_rasterReads % m_readsPerVerticalBlank) == 0;
    status->scanLine = status->inVBlank ? 0 : static_cast<uint32_t>(m_rasterReads % m_readsPerVerticalBlank) * 100;
    return kOk;
}

void Direct3DDevice8::SetGammaRamp(uint32_t, const GammaRamp* ramp) {
    auto lock = guard();
    // The first argument is ignored, and a null ramp leaves the current ramp unchanged.
    if (ramp) m_gamma = *ramp;
}

void Direct3DDevice8::GetGammaRamp(GammaRamp* ramp) {
    auto lock = guard();
    if (ramp) *ramp = m_gamma;
}

HRESULT Direct3DDevice8::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                       Pool pool, Direct3DTexture8** texture) {
    auto lock = guard();
    if (!texture || width == 0 || height == 0) return kErrInvalidCall;
    *texture = nullptr;
    if (!m_adapterProfile.textureFormats.count(format)) return kErrInvalidCall;
    const Caps& caps = m_adapterProfile.caps;
    if (width > caps.maxTextureWidth || height > caps.maxTextureHeight) return kErrInvalidCall;
    // Counts the levels down to 1x1. For 8x2 the sizes are 8x2, 4x1, 2x1 and 1x1, so full is 4. A
    // request of 0 or more than 4 levels becomes 4.
    uint32_t full = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
    if (levels == 0 || levels > full) levels = full;
    // Running out of memory is a result, as with Direct3D itself, never an exception.
    Direct3DTexture8* created = nullptr;
    try {
        created = new Direct3DTexture8(this, width, height, levels, usage, format, pool, m_pitchPadding);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    // Default-pool textures share frame-buffer memory with the swap chain's neighbours. Other
    // pools draw on the separate texture memory.
    const std::size_t budget = pool == PoolDefault ? m_adapterProfile.frameBufferMemory : m_adapterProfile.textureMemory;
    const std::size_t used = pool == PoolDefault ? defaultPoolBytes() : m_managedBytes;
    if (used + created->byteSize() > budget) {
        // Clearing the device pointer before Release keeps the release of this never-registered
        // texture from reaching textureGone.
        created->m_device = nullptr;
        created->Release();
        return kErrOutOfVideoMemory;
    }
    try {
        m_liveTextures.insert(created);
    } catch (const std::bad_alloc&) {
        created->m_device = nullptr;
        created->Release();
        return kErrOutOfMemory;
    }
    // textureGone subtracts the same size when a non-default texture goes. GetAvailableTextureMem
    // and later budget checks read this total.
    if (pool != PoolDefault) m_managedBytes += created->byteSize();
    *texture = created;
    return kOk;
}

void Direct3DDevice8::textureGone(Direct3DTexture8* texture) {
    auto lock = guard();
    // A texture not in the set is ignored, so its bytes are never subtracted twice.
    if (!m_liveTextures.erase(texture)) return;
    if (texture->pool() != PoolDefault) m_managedBytes -= texture->byteSize();
    // Unbinds the texture from every stage, so draw() never passes the rasterizer a released
    // texture.
    for (auto& bound : m_textures)
        if (bound == texture) bound = nullptr;
}

HRESULT Direct3DDevice8::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                            Direct3DVertexBuffer8** buffer) {
    auto lock = guard();
    if (!buffer || length == 0) return kErrInvalidCall;
    *buffer = nullptr;
    if (pool == PoolDefault) {
        // The budget adds the front, the back buffers and the depth surface, all sized from the
        // current surfaces, to the live default-pool resources and the new length.
        std::size_t swapChain = m_front ? m_front->byteSize() * (m_backBuffers.size() + 1) : 0;
        if (m_depth) swapChain += m_depth->byteSize();
        if (swapChain + defaultPoolBytes() + length > m_adapterProfile.frameBufferMemory) return kErrOutOfVideoMemory;
    }
    Direct3DVertexBuffer8* created = nullptr;
    try {
        created = new Direct3DVertexBuffer8(this, length, usage, fvf, pool);
        m_liveBuffers.insert(created);
    } catch (const std::bad_alloc&) {
        // created is non-null only if insertion threw after construction succeeded. It is then
        // released without reaching vertexBufferGone.
        if (created) {
            created->m_device = nullptr;
            created->Release();
        }
        return kErrOutOfMemory;
    }
    *buffer = created;
    return kOk;
}

void Direct3DDevice8::vertexBufferGone(Direct3DVertexBuffer8* buffer) {
    auto lock = guard();
    m_liveBuffers.erase(buffer);
    // Unbinds the buffer from stream 0, so a later DrawPrimitive fails instead of reading it.
    if (m_stream == buffer) m_stream = nullptr;
}

HRESULT Direct3DDevice8::BeginScene() {
    auto lock = guard();
    if (m_inScene) {
        recordMisuse(Misuse::NestedScene, "BeginScene inside a scene");
        return kErrInvalidCall;
    }
    m_inScene = true;
    return kOk;
}

HRESULT Direct3DDevice8::EndScene() {
    auto lock = guard();
    if (!m_inScene) {
        recordMisuse(Misuse::EndSceneWithoutScene, "EndScene without BeginScene");
        return kErrInvalidCall;
    }
    m_inScene = false;
    return kOk;
}

HRESULT Direct3DDevice8::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                               uint32_t stencil) {
    auto lock = guard();
    // Depth or stencil clears need a depth target, and stencil clears also need a format with
    // stencil bits. This order keeps the null target from being read.
    if ((flags & (ClearZBuffer | ClearStencil)) && !m_depthTarget) return kErrInvalidCall;
    if ((flags & ClearStencil) && stencilBits(m_depthTarget->format()) == 0) return kErrInvalidCall;
    if (targetLocked()) {
        recordMisuse(Misuse::DrawWhileLocked, "Clear while the target is locked");
        return kErrInvalidCall;
    }
    const Rect viewport{static_cast<int32_t>(m_viewport.x), static_cast<int32_t>(m_viewport.y),
                        static_cast<int32_t>(m_viewport.x + m_viewport.width),
                        static_cast<int32_t>(m_viewport.y + m_viewport.height)};
    std::vector<Rect> areas;
    // With no rectangles, the whole viewport is cleared. Otherwise each rectangle is clipped to
    // the viewport, so (-10,5,700,20) in a 640x480 viewport becomes (0,5,640,20).
    if (count == 0 || !rects) areas.push_back(viewport);
    else areas.assign(rects, rects + count);
    for (Rect area : areas) {
        area.left = std::max(area.left, viewport.left);
        area.top = std::max(area.top, viewport.top);
        area.right = std::min(area.right, viewport.right);
        area.bottom = std::min(area.bottom, viewport.bottom);
        if (flags & ClearTarget) raster::fillColour(*m_renderTarget, area, colour);
        if (flags & (ClearZBuffer | ClearStencil))
            raster::fillDepthStencil(*m_depthTarget, area, (flags & ClearZBuffer) != 0, z, (flags & ClearStencil) != 0,
                                     stencil);
    }
    return kOk;
}

HRESULT Direct3DDevice8::SetTransform(TransformType type, const Matrix* matrix) {
    auto lock = guard();
    if (!matrix) return kErrInvalidCall;
    m_transforms[type] = *matrix;
    return kOk;
}

HRESULT Direct3DDevice8::GetTransform(TransformType type, Matrix* matrix) {
    auto lock = guard();
    if (!matrix) return kErrInvalidCall;
    *matrix = m_transforms[type];
    return kOk;
}

HRESULT Direct3DDevice8::SetViewport(const Viewport* viewport) {
    auto lock = guard();
    // The viewport must lie inside the current render target.
    if (!viewport || !m_renderTarget || viewport->x + viewport->width > m_renderTarget->width() ||
        viewport->y + viewport->height > m_renderTarget->height())
        return kErrInvalidCall;
    m_viewport = *viewport;
    return kOk;
}

HRESULT Direct3DDevice8::GetViewport(Viewport* viewport) {
    auto lock = guard();
    if (!viewport) return kErrInvalidCall;
    *viewport = m_viewport;
    return kOk;
}

HRESULT Direct3DDevice8::SetRenderState(RenderState state, uint32_t value) {
    auto lock = guard();
    if (state >= RsRenderStateCount) return kErrInvalidCall;
    m_renderStates[state] = value;
    return kOk;
}

HRESULT Direct3DDevice8::GetRenderState(RenderState state, uint32_t* value) {
    auto lock = guard();
    if (state >= RsRenderStateCount || !value) return kErrInvalidCall;
    *value = m_renderStates[state];
    return kOk;
}

HRESULT Direct3DDevice8::SetTexture(uint32_t stage, Direct3DTexture8* texture) {
    auto lock = guard();
    if (stage >= 8) return kErrInvalidCall;
    // Only the pointer is stored; textureGone clears it if the texture is released while bound.
    m_textures[stage] = texture;
    return kOk;
}

HRESULT Direct3DDevice8::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    auto lock = guard();
    if (stage >= 8 || state >= TssStateCount) return kErrInvalidCall;
    m_stageStates[stage][state] = value;
    return kOk;
}

HRESULT Direct3DDevice8::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value) {
    auto lock = guard();
    if (stage >= 8 || state >= TssStateCount || !value) return kErrInvalidCall;
    *value = m_stageStates[stage][state];
    return kOk;
}

HRESULT Direct3DDevice8::SetPaletteEntries(uint32_t number, const PaletteEntry* entries) {
    auto lock = guard();
    // Numbers 0..16383 are accepted. The first use of a number creates its palette, and exactly
    // 256 entries are read from the pointer.
    if (!entries || number >= 16384) return kErrInvalidCall;
    std::copy(entries, entries + 256, m_palettes[number].begin());
    return kOk;
}

HRESULT Direct3DDevice8::SetCurrentTexturePalette(uint32_t number) {
    auto lock = guard();
    if (number >= 16384) return kErrInvalidCall;
    m_currentPalette = number;
    return kOk;
}

HRESULT Direct3DDevice8::SetVertexShader(uint32_t fvf) {
    auto lock = guard();
    // The vertex format is stored unchecked and handed to the rasterizer with each draw.
    m_fvf = fvf;
    return kOk;
}

HRESULT Direct3DDevice8::SetStreamSource(uint32_t stream, Direct3DVertexBuffer8* buffer, uint32_t stride) {
    auto lock = guard();
    // Only stream 0 exists. The buffer is stored without a reference; vertexBufferGone clears it
    // if the buffer goes.
    if (stream != 0) return kErrInvalidCall;
    m_stream = buffer;
    m_streamStride = stride;
    return kOk;
}

// Checks shared by every draw: inside a scene, target and depth unlocked, no more primitives than
// the device maximum, and a known primitive type.
HRESULT Direct3DDevice8::checkDraw(PrimitiveType type, uint32_t primitiveCount) {
    if (!m_inScene) {
        recordMisuse(Misuse::DrawOutsideScene, "draw outside BeginScene/EndScene");
        return kErrInvalidCall;
    }
    if (targetLocked() || (m_depthTarget && m_depthTarget->locked())) {
        recordMisuse(Misuse::DrawWhileLocked, "draw while the target is locked");
        return kErrInvalidCall;
    }
    if (primitiveCount > m_adapterProfile.caps.maxPrimitiveCount) {
        recordMisuse(Misuse::TooManyPrimitives, "more primitives than the device's largest count");
        return kErrInvalidCall;
    }
    if (type < PtPointList || type > PtTriangleFan) {
        recordMisuse(Misuse::BadArgument, "unknown primitive type");
        return kErrInvalidCall;
    }
    return kOk;
}

HRESULT Direct3DDevice8::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    auto lock = guard();
    if (HRESULT r = checkDraw(type, primitiveCount); failed(r)) return r;
    if (!m_stream || m_streamStride == 0) {
        recordMisuse(Misuse::BadArgument, "DrawPrimitive without a stream");
        return kErrInvalidCall;
    }
    if (m_stream->locked()) {
        recordMisuse(Misuse::DrawWhileLocked, "draw from a locked vertex buffer");
        return kErrInvalidCall;
    }
    // Example with stride 32, start vertex 10 and 4 listed triangles: begin is 320 and end is 320
    // + 12*32 = 704, so the buffer must hold at least 704 bytes.
    const std::size_t begin = static_cast<std::size_t>(startVertex) * m_streamStride;
    const std::size_t end = begin + static_cast<std::size_t>(verticesFor(type, primitiveCount)) * m_streamStride;
    if (end > m_stream->length()) {
        recordMisuse(Misuse::DrawPastBuffer, "draw reads past the end of the vertex buffer");
        return kErrInvalidCall;
    }
    // Tells the buffer which byte range this draw read.
    m_stream->noteDrawn(begin, end);
    m_drawLog.push_back({type, startVertex, primitiveCount, true});
    // A null index pointer marks the draw as non-indexed.
    draw(DrawCall{type, primitiveCount, m_stream->data() + begin, m_streamStride, m_fvf, nullptr, FmtIndex16});
    return kOk;
}

HRESULT Direct3DDevice8::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride) {
    auto lock = guard();
    if (HRESULT r = checkDraw(type, primitiveCount); failed(r)) return r;
    if (!vertices || stride == 0) return kErrInvalidCall;
    m_stream = nullptr;  // as on a real device, the user-pointer draw unbinds stream 0
    m_drawLog.push_back({type, 0, primitiveCount, false});
    draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, m_fvf, nullptr, FmtIndex16});
    return kOk;
}

HRESULT Direct3DDevice8::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t, uint32_t vertexCount,
                                                uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                                const void* vertices, uint32_t stride) {
    auto lock = guard();
    if (HRESULT r = checkDraw(type, primitiveCount); failed(r)) return r;
    if (!vertices || !indices || stride == 0 || vertexCount == 0) return kErrInvalidCall;
    // Every index the draw reads is checked against vertexCount before anything is drawn. Indices
    // are 16-bit unless FmtIndex32 is given, and the minimum-index argument is ignored.
    const uint32_t count = verticesFor(type, primitiveCount);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indexFormat == FmtIndex32 ? static_cast<const uint32_t*>(indices)[i]
                                                         : static_cast<const uint16_t*>(indices)[i];
        if (index >= vertexCount) {
            recordMisuse(Misuse::DrawPastBuffer, "index beyond the vertex count");
            return kErrInvalidCall;
        }
    }
    m_stream = nullptr;
    m_drawLog.push_back({type, 0, primitiveCount, false});
    draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, m_fvf, indices, indexFormat});
    return kOk;
}

// Packs the current target, viewport, states, bound textures and palette into the rasterizer's
// records; these hold pointers into the device's own tables.
void Direct3DDevice8::draw(const DrawCall& call) {
    ++m_draws;
    raster::Target target{m_renderTarget, m_depthTarget, m_viewport};
    raster::States states;
    states.render = m_renderStates.data();
    for (int stage = 0; stage < 8; ++stage) {
        states.stage[stage] = m_stageStates[stage].data();
        states.texture[stage] = m_textures[stage];
    }
    auto palette = m_palettes.find(m_currentPalette);
    // A palette number never filled with SetPaletteEntries passes a null palette.
    states.palette = palette == m_palettes.end() ? nullptr : palette->second.data();
    // Derives the near and far w range from the current projection matrix.
    raster::wRange(m_transforms[TsProjection].m, states.wNear, states.wFar);
    raster::drawPrimitives(target, states, call);
}

// Copies the front surface's bytes, pitch padding included. It is empty before any swap chain
// exists.
std::vector<uint8_t> Direct3DDevice8::frontFrame() const {
    if (!m_front) return {};
    return std::vector<uint8_t>(m_front->bits(), m_front->bits() + m_front->byteSize());
}

Format Direct3DDevice8::frontFormat() const { return m_front ? m_front->format() : FmtUnknown; }
int Direct3DDevice8::frontPitch() const { return m_front ? m_front->pitch() : 0; }
int Direct3DDevice8::presentCount() const { return m_presents; }
int Direct3DDevice8::drawCount() const { return m_draws; }

// Returns a copy, so callers may keep it across later draws or clearDrawLog.
std::vector<Direct3DDevice8::DrawRecord> Direct3DDevice8::drawLog() const { return m_drawLog; }

void Direct3DDevice8::clearDrawLog() { m_drawLog.clear(); }

}  // namespace d3d8
