// Strict checking in the Direct3D 8 stand-in: a call that a real device would reject or
// that only works by luck fails with INVALIDCALL and is recorded here, so every test can
// end by asserting that nothing was misused.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d8/MachineProfile.h"

namespace d3d8 {

enum class Misuse {
    DrawOutsideScene,
    NestedScene,
    EndSceneWithoutScene,
    ResetWithDefaultPoolResource,
    ResetWithSurfaceReference,
    PresentWhileLocked,
    DrawWhileLocked,
    SecondLock,
    UnlockWithoutLock,
    ReleaseBelowZero,
    OverwriteOfDrawnVertices,
    DrawPastBuffer,
    TooManyPrimitives,
    BadArgument,
};

struct MisuseRecord {
    Misuse kind;
    std::string detail;
};

D3D8_API const char* misuseName(Misuse kind);
D3D8_API void recordMisuse(Misuse kind, std::string detail);
D3D8_API std::vector<MisuseRecord> recordedMisuses();
D3D8_API void clearMisuses();

}  // namespace d3d8
