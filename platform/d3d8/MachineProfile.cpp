/*
 * Keeps the process-wide machine profile and the misuse log, builds the default adapter and names
 * each misuse kind. Both the profile and the log are function-local statics behind one mutex, and
 * every function here that reads or changes them takes it, so devices and tests on other threads
 * see consistent state. The profile starts as the default on first use; setMachineProfile replaces
 * it whole, machineProfile and recordedMisuses return copies, and nextCooperativeLevel consumes
 * the scripted answers one at a time.
 */
#include "platform/d3d8/MachineProfile.h"

#include <mutex>

#include "platform/d3d8/Misuse.h"

namespace d3d8 {
namespace {

std::mutex g_lock;
MachineProfile& current() {
    static MachineProfile profile = defaultMachineProfile();
    return profile;
}

std::vector<MisuseRecord>& misuses() {
    static std::vector<MisuseRecord> records;
    return records;
}

}  // namespace

AdapterProfile defaultAdapterProfile() {
    AdapterProfile a;
    // Ten modes, all at 60 Hz: the five sizes in R5G6B5 first, then the same five in X8R8G8B8.
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    for (Format format : {FmtR5G6B5, FmtX8R8G8B8})
        for (const auto& size : sizes) a.modes.push_back({size[0], size[1], 60, format});
    // X1R5G5B5 is accepted for display and render targets although no listed mode uses it.
    a.displayFormats = {FmtR5G6B5, FmtX8R8G8B8, FmtX1R5G5B5};
    a.renderTargetFormats = {FmtR5G6B5, FmtX8R8G8B8, FmtX1R5G5B5};
    a.depthFormats = {FmtD16, FmtD24S8, FmtD32, FmtD24X8};
    a.textureFormats = {FmtP8,  FmtA1R5G5B5, FmtR5G6B5, FmtR8G8B8,   FmtA8R8G8B8, FmtA4R4G4B4,
                        FmtDxt1, FmtDxt3,    FmtV8U8,   FmtX8L8V8U8, FmtL6V5U5};
    Caps& c = a.caps;
    c.caps2 = Caps2FullScreenGamma | Caps2CanRenderWindowed;
    c.devCaps = DevCapsHwRasterization;
    c.primitiveMiscCaps = PmiscCullNone;
    c.rasterCaps = RasterDither | RasterZTest | RasterFogVertex | RasterFogTable | RasterMipMapLodBias |
                   RasterWBuffer | RasterWFog | RasterAnisotropy;
    c.srcBlendCaps = c.destBlendCaps = 0x1FFF;
    c.zCmpCaps = c.alphaCmpCaps = 0xFF;
    c.shadeCaps = PshadeColorGouraudRgb | PshadeSpecularGouraudRgb | PshadeAlphaGouraudBlend | PshadeFogGouraud;
    c.textureCaps = PtexPerspective | PtexAlpha | PtexMipMap;
    c.textureFilterCaps = PtfMinLinear | PtfMinAnisotropic | PtfMipLinear;
    c.textureAddressCaps = PtaddressIndependentUv | 0x7;
    c.maxTextureWidth = c.maxTextureHeight = 2048;
    c.maxTextureRepeat = 8192;
    c.maxAnisotropy = 4;
    c.guardBandLeft = -4096;
    c.guardBandTop = -4096;
    c.guardBandRight = 4095;
    c.guardBandBottom = 4095;
    c.stencilCaps = 0xFF;
    c.textureOpCaps = 0x3FFFFFF;
    c.maxTextureBlendStages = 2;
    c.maxSimultaneousTextures = 2;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxVertexIndex = 0xFFFFF;
    // One stream, at most 256 bytes per vertex.
    c.maxStreams = 1;
    c.maxStreamStride = 256;
    return a;
}

MachineProfile defaultMachineProfile() {
    MachineProfile p;
    p.adapters.push_back(defaultAdapterProfile());
    return p;
}

void setMachineProfile(const MachineProfile& profile) {
    std::lock_guard guard(g_lock);
    // Replaces everything, including any cooperative-level answers not yet taken.
    current() = profile;
}

MachineProfile machineProfile() {
    std::lock_guard guard(g_lock);
    return current();
}

HRESULT nextCooperativeLevel() {
    std::lock_guard guard(g_lock);
    auto& levels = current().cooperativeLevels;
    // With two answers scripted, the first two calls return them in order and every later call
    // returns kOk.
    if (levels.empty()) return kOk;
    const HRESULT result = levels.front();
    levels.pop_front();
    return result;
}

const char* misuseName(Misuse kind) {
    switch (kind) {
    case Misuse::DrawOutsideScene: return "draw outside a scene";
    case Misuse::NestedScene: return "nested scene";
    case Misuse::EndSceneWithoutScene: return "end of a scene that was never begun";
    case Misuse::ResetWithDefaultPoolResource: return "reset with a default-pool resource alive";
    case Misuse::ResetWithSurfaceReference: return "reset with a surface reference alive";
    case Misuse::PresentWhileLocked: return "present while the target is locked";
    case Misuse::DrawWhileLocked: return "draw while the target is locked";
    case Misuse::SecondLock: return "second lock";
    case Misuse::UnlockWithoutLock: return "unlock without lock";
    case Misuse::ReleaseBelowZero: return "release below zero";
    case Misuse::OverwriteOfDrawnVertices: return "no-overwrite lock over drawn vertices";
    case Misuse::DrawPastBuffer: return "draw past the vertex buffer";
    case Misuse::TooManyPrimitives: return "more primitives than the device draws at once";
    case Misuse::BadArgument: return "bad argument";
    }
    // Reached only for a value outside the enumeration, as each enumerator has its own case.
    return "?";
}

void recordMisuse(Misuse kind, std::string detail) {
    std::lock_guard guard(g_lock);
    misuses().push_back({kind, std::move(detail)});
}

std::vector<MisuseRecord> recordedMisuses() {
    std::lock_guard guard(g_lock);
    // A copy, so the caller can inspect it while other threads keep recording.
    return misuses();
}

void clearMisuses() {
    std::lock_guard guard(g_lock);
    misuses().clear();
}

}  // namespace d3d8
