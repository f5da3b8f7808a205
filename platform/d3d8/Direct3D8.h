// The Direct3D 8 object: adapters, their modes and formats, capabilities, and device
// creation, all answered from the machine profile in force when it was created.
#pragma once

#include "platform/d3d8/Direct3DDevice8.h"
#include "platform/d3d8/MachineProfile.h"

namespace d3d8 {

class D3D8_API Direct3D8 final : public Unknown {
public:
    uint32_t GetAdapterCount() const;
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) const;
    uint32_t GetAdapterModeCount(uint32_t adapter) const;
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode) const;
    // The desktop's mode.
    HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode) const;
    HRESULT CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                            int windowed) const;
    HRESULT CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                              ResourceType resourceType, Format checkFormat) const;
    HRESULT CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                   Format depthStencilFormat) const;
    HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const;
    HRESULT CreateDevice(uint32_t adapter, DeviceType type, platform::HWND focusWindow, uint32_t behaviourFlags,
                         PresentParameters* parameters, Direct3DDevice8** device);

private:
    friend D3D8_API Direct3D8* Direct3DCreate8(uint32_t sdkVersion);
    explicit Direct3D8(MachineProfile profile) : Unknown(true), m_profile(std::move(profile)) {}
    ~Direct3D8() override = default;

    const MachineProfile m_profile;
};

// Null when the profile says Direct3D is missing or the version is not 120.
D3D8_API Direct3D8* Direct3DCreate8(uint32_t sdkVersion);

}  // namespace d3d8
