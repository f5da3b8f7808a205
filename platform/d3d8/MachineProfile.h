// The machine the Direct3D 8 stand-in pretends to be: its adapters (PCI ids, names,
// display modes, accepted formats and depth matches, capabilities, memory), what the
// device reports while it is lost, the vertical blank and the desktop. Tests script it;
// the default is one ordinary adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/D3D8Types.h"

namespace d3d8 {

struct AdapterProfile {
    std::string description = "Software rasteriser adapter";
    uint32_t vendorId = 0x1234, deviceId = 0x0001;
    bool identifierReadable = true;
    std::vector<DisplayMode> modes;          // in enumeration order
    std::set<uint32_t> displayFormats;       // CheckDeviceType: adapter and back-buffer formats
    bool windowedRendering = true;           // CheckDeviceType with windowed = 1
    std::set<uint32_t> renderTargetFormats;  // CheckDeviceFormat, render-target usage
    std::set<uint32_t> depthFormats;         // CheckDeviceFormat, depth-stencil usage
    std::set<uint32_t> textureFormats;       // CheckDeviceFormat, texture resource
    // Depth and render-target pairs CheckDepthStencilMatch refuses (all others match).
    std::set<std::pair<uint32_t, uint32_t>> depthMismatches;
    Caps caps;
    std::size_t frameBufferMemory = 64u << 20;  // swap chain, depth and default-pool resources
    std::size_t textureMemory = 32u << 20;      // managed textures
};

struct MachineProfile {
    std::vector<AdapterProfile> adapters;
    DisplayMode desktop{1280, 1024, 60, FmtX8R8G8B8};
    bool direct3dAvailable = true;
    // Answers of TestCooperativeLevel, one per call; when used up the device is usable.
    std::deque<HRESULT> cooperativeLevels;
    // Raster-status reads between two vertical blanks.
    int readsPerVerticalBlank = 3;
    // Bytes added to every surface row beyond its pixels, so callers must honour pitch.
    int pitchPadding = 0;
};

// One adapter with 640x480 to 1600x1200 in R5G6B5 and X8R8G8B8, every texture format the
// driver knows, two texture stages.
D3D8_API AdapterProfile defaultAdapterProfile();
D3D8_API MachineProfile defaultMachineProfile();

// The profile in force for objects created from now on.
D3D8_API void setMachineProfile(const MachineProfile& profile);
D3D8_API MachineProfile machineProfile();
// Takes the next scripted cooperative-level answer (D3D_OK when none is left).
D3D8_API HRESULT nextCooperativeLevel();

}  // namespace d3d8
