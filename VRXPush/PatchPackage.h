// The package record a caller hands to VRXPush_EnQPatch: which server package to keep up
// to date and where it lives on this machine.
#pragma once

#include <cstddef>
#include <cstdint>

struct PatchPackage {
    char dir[256];          // target folder, zero-terminated within the field
    char name[256];         // package name on the patch server ("Lib/VRX/System")
    uint32_t reserved;
    uint32_t maxBandwidth;  // receive-rate cap, 100..60,000; 0 = full bandwidth
};
static_assert(sizeof(PatchPackage) == 520);
static_assert(offsetof(PatchPackage, dir) == 0);
static_assert(offsetof(PatchPackage, name) == 256);
static_assert(offsetof(PatchPackage, reserved) == 512);
static_assert(offsetof(PatchPackage, maxBandwidth) == 516);

inline constexpr uint32_t kMinimumBandwidth = 100;
inline constexpr uint32_t kMaximumBandwidth = 60000;
