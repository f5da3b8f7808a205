// The states that steer the device, the default-state table applied at every mode set,
// and the other per-device services the mode set calls on (vertex batch, textures,
// windows, frame-buffer lock). Tests may install their own to watch the calls.
#pragma once

#include <cstdint>
#include <optional>

#include "dx8/Quarve.h"

namespace quarve {

class DeviceStates {
public:
    virtual ~DeviceStates() = default;
    // Applies a device state; the result follows QUARVE_setstate's rules. The result
    // "not handled" is {0, 0}.
    virtual QuarveSetStateResult apply(int id, int stage, intptr_t value);
    // The default-state table (it starts with the processor detection).
    virtual void applyDefaults();
    // Before a mode set replaces the device: flush, sync, drop textures and windows.
    virtual void releaseForModeSet();
    virtual void resetTextures();
    virtual void destroyWindows() {}
    virtual bool selectWindow(int id);
    // Locks and unlocks the window; 1 when the frame buffer could be locked, else 0.
    virtual intptr_t probeLock();
    virtual void unlockWindow();
    virtual void flush();
};

DeviceStates& deviceStates();
// Installs another implementation (nullptr restores the plain one); not owned.
void setDeviceStates(DeviceStates* states);

}  // namespace quarve
