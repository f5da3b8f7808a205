// Card classes by PCI id and the driver's capability record, condensed from the device's
// Direct3D 8 capabilities at the first mode set.
#pragma once

#include <cstdint>

#include "dx8/Driver.h"

namespace quarve {

// Class 1..22 of a known card, 0 for any other.
int cardClassOf(uint32_t vendorId, uint32_t deviceId);
// Whether a class is limited to one texture stage.
bool singleStageClass(int cardClass);

// Fills DriverCaps and the values beside it (stage count, largest primitive count,
// texture-memory divisor, texture limits, stage preset support) from the device's
// capabilities and the card class. Needs the device.
void readCapabilities(Driver& d, const d3d8::Caps& caps, int cardClass);

// DriverCaps word offsets the rest of the driver reads.
enum CapsWord : int {
    kCapsHardware = 0,
    kCapsDither = 32 / 4,
    kCapsWBuffer = 40 / 4,
    kCapsWFog = 44 / 4,
    kCapsWindowed = 48 / 4,
    kCapsLinearMip = 52 / 4,
    kCapsAnisotropy = 92 / 4,
    kCapsMaxAnisotropy = 96 / 4,
    kCapsFullScreenGamma = 100 / 4,
    kCapsSpecularGouraud = 104 / 4,
    kCapsStencil = 108 / 4,
    kCapsIndependentUv = 120 / 4,
    kCapsLodBias = 124 / 4,
    kCapsGuardBandLeft = 176 / 4,
};

}  // namespace quarve
