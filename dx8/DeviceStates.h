// The states that steer the device, the default-state table applied at every mode set,
// and the other per-device services the mode set calls on (vertex batch, textures,
// windows, frame-buffer lock). Until the full state model is in place the plain
// implementation refuses nothing and changes nothing; tests install their own to watch
// the calls.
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
    virtual void releaseForModeSet() {}
    virtual void resetTextures() {}
    virtual void destroyWindows() {}
    virtual bool selectWindow(int id);
    // Locks and unlocks the window; the LockInfo address or 0.
    virtual intptr_t probeLock() { return 0; }
    virtual void unlockWindow() {}
    virtual void flush() {}
};

DeviceStates& deviceStates();
// Installs another implementation (nullptr restores the plain one); not owned.
void setDeviceStates(DeviceStates* states);

}  // namespace quarve
