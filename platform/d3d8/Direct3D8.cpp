/*
 * Direct3DCreate8 takes one snapshot of the machine profile and hands it to the object, and every
 * later query answers from that snapshot. Each method first rejects adapter ordinals at or above
 * the adapter count, and most also reject any device type but the hardware one. Format questions
 * are looked up in the adapter's format sets. CreateDevice builds a device with its swap chain and
 * returns it only when that succeeds.
 */
#include "platform/d3d8/Direct3D8.h"

#include <cstdio>
#include <cstring>

namespace d3d8 {

// The version must equal kSdkVersion exactly. The profile is copied into a const member, so later
// changes to the machine profile never reach an existing object.
Direct3D8* Direct3DCreate8(uint32_t sdkVersion) {
    MachineProfile profile = machineProfile();
    if (sdkVersion != kSdkVersion || !profile.direct3dAvailable) return nullptr;
    return new Direct3D8(std::move(profile));
}

uint32_t Direct3D8::GetAdapterCount() const { return static_cast<uint32_t>(m_profile.adapters.size()); }

// The flags argument is ignored. An adapter whose identifier is not readable fails before the
// caller's record is touched.
HRESULT Direct3D8::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier) const {
    if (adapter >= GetAdapterCount() || !identifier) return kErrInvalidCall;
    const AdapterProfile& a = m_profile.adapters[adapter];
    if (!a.identifierReadable) return kErrNotAvailable;
    // Zeroing first leaves every field not set below at zero. snprintf cuts a long description to
    // the field's size and keeps the terminator.
    std::memset(identifier, 0, sizeof *identifier);
    std::snprintf(identifier->driver, sizeof identifier->driver, "%s", "d3d8 stand-in");
    std::snprintf(identifier->description, sizeof identifier->description, "%s", a.description.c_str());
    identifier->vendorId = a.vendorId;
    identifier->deviceId = a.deviceId;
    return kOk;
}

// An out-of-range adapter gives 0 modes rather than an error.
uint32_t Direct3D8::GetAdapterModeCount(uint32_t adapter) const {
    return adapter < GetAdapterCount() ? static_cast<uint32_t>(m_profile.adapters[adapter].modes.size()) : 0;
}

HRESULT Direct3D8::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode) const {
    if (adapter >= GetAdapterCount() || !displayMode || mode >= m_profile.adapters[adapter].modes.size())
        return kErrInvalidCall;
    *displayMode = m_profile.adapters[adapter].modes[mode];
    return kOk;
}

// Every valid adapter reports the same desktop mode.
HRESULT Direct3D8::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode) const {
    if (adapter >= GetAdapterCount() || !displayMode) return kErrInvalidCall;
    *displayMode = m_profile.desktop;
    return kOk;
}

HRESULT Direct3D8::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                                   int windowed) const {
    if (adapter >= GetAdapterCount() || type != DevTypeHal) return kErrInvalidCall;
    const AdapterProfile& a = m_profile.adapters[adapter];
    // A windowed check fails on adapters without windowed rendering. Both formats must then be in
    // the display-format set.
    if (windowed && !a.windowedRendering) return kErrNotAvailable;
    if (!a.displayFormats.count(displayFormat) || !a.displayFormats.count(backBufferFormat)) return kErrNotAvailable;
    return kOk;
}

HRESULT Direct3D8::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resourceType, Format checkFormat) const {
    if (adapter >= GetAdapterCount() || type != DevTypeHal) return kErrInvalidCall;
    const AdapterProfile& a = m_profile.adapters[adapter];
    if (!a.displayFormats.count(adapterFormat)) return kErrNotAvailable;
    // The usage flags are tested before the resource type. A format listed only as a texture
    // format therefore fails when asked with UsageRenderTarget, even for a texture resource.
    if (usage & UsageDepthStencil) return a.depthFormats.count(checkFormat) ? kOk : kErrNotAvailable;
    if (usage & UsageRenderTarget) return a.renderTargetFormats.count(checkFormat) ? kOk : kErrNotAvailable;
    if (resourceType == RtypeTexture) return a.textureFormats.count(checkFormat) ? kOk : kErrNotAvailable;
    if (resourceType == RtypeSurface)
        return a.renderTargetFormats.count(checkFormat) || a.textureFormats.count(checkFormat) ? kOk : kErrNotAvailable;
    return kErrNotAvailable;
}

HRESULT Direct3D8::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                          Format renderTargetFormat, Format depthStencilFormat) const {
    if (adapter >= GetAdapterCount() || type != DevTypeHal) return kErrInvalidCall;
    const AdapterProfile& a = m_profile.adapters[adapter];
    if (!a.displayFormats.count(adapterFormat) || !a.depthFormats.count(depthStencilFormat)) return kErrNotAvailable;
    // Depth formats the adapter offers match every render-target format except the pairs listed as
    // mismatches.
    return a.depthMismatches.count({depthStencilFormat, renderTargetFormat}) ? kErrNotAvailable : kOk;
}

HRESULT Direct3D8::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const {
    if (adapter >= GetAdapterCount() || type != DevTypeHal || !caps) return kErrInvalidCall;
    *caps = m_profile.adapters[adapter].caps;
    // The caps copy carries the requested ordinal, whatever the profile stored there.
    caps->adapterOrdinal = adapter;
    return kOk;
}

HRESULT Direct3D8::CreateDevice(uint32_t adapter, DeviceType type, platform::HWND focusWindow, uint32_t behaviourFlags,
                                PresentParameters* parameters, Direct3DDevice8** device) {
    if (adapter >= GetAdapterCount() || type != DevTypeHal || !parameters || !device) {
        recordMisuse(Misuse::BadArgument, "CreateDevice with a bad adapter, type or record");
        return kErrInvalidCall;
    }
    *device = nullptr;
    // The device takes its own reference to this object in its constructor.
    auto* created = new Direct3DDevice8(this, m_profile, adapter, focusWindow, behaviourFlags);
    const HRESULT result = created->buildSwapChain(*parameters);
    // On failure, Release destroys the half-built device and *device stays null.
    if (failed(result)) {
        created->Release();
        return result;
    }
    *device = created;
    return kOk;
}

}  // namespace d3d8
