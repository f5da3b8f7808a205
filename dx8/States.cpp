// QUARVE_setstate and QUARVE_getstate: the host-side states that only store a value or a
// host service. States that steer the device are applied by the device-state table
// (DeviceStates), which the driver consults first.
#include <cstring>

#include "dx8/DeviceStates.h"
#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"

namespace quarve {
namespace {

constexpr QuarveSetStateResult kFailed{0, 0};

QuarveSetStateResult accepted(intptr_t value) { return {value != 0 ? value : 1, 0}; }

void installHostCallbacks(const HostCallbacks* record) {
    Driver& d = driver();
    if (!record) {
        d.host = HostCallbacks{};
        return;
    }
    d.host = *record;
    d.messageCallback = record->messageCallback;
}

// System states: the value is stored and, where it names a host service, put to use.
std::optional<QuarveSetStateResult> applySystemState(int id, intptr_t value) {
    Driver& d = driver();
    switch (id) {
    case 12: case 16: case 17: case 60:  // host hints the device has no use for
    case 30: case 55: case 58: case 59: case 61: case 62:
        if (id == 30) d.settings = value;
        return accepted(value);
    case 18:
        d.windowedMode = value != 0;
        return accepted(value);
    case 19:
        installHostCallbacks(reinterpret_cast<const HostCallbacks*>(value));
        return accepted(value);
    case 25:
        d.hostWindow = reinterpret_cast<platform::HWND>(value);
        return accepted(value);
    case 26:
        d.messageCallback = reinterpret_cast<MessageCallback>(value);
        return accepted(value);
    case 27:
        d.host.registerMessageHandler = reinterpret_cast<decltype(d.host.registerMessageHandler)>(value);
        return accepted(value);
    case 28:
        d.host.lockNotification = reinterpret_cast<decltype(d.host.lockNotification)>(value);
        return accepted(value);
    case 31:
        d.version = value;
        return accepted(value);
    case 32:
        d.allocCallback = value;
        return accepted(value);
    case 33:
        d.freeCallback = value;
        return accepted(value);
    case 39:
        d.stateCallback = reinterpret_cast<StateCallback>(value);
        return accepted(value);
    case 70:
        if (value == 1 || value == 2 || value == 4 || value == 8) {
            d.indexSize = static_cast<int>(value);
            return accepted(value);
        }
        return kFailed;
    case 71:
        d.logFlag = value != 0;
        return accepted(value);
    case 420: case 421: case 422:
        if (value == 0) return kFailed;
        (id == 420 ? d.pauseCallback : id == 421 ? d.idleCallback : d.idleContext) = value;
        return accepted(value);
    default:
        return std::nullopt;
    }
}

}  // namespace
}  // namespace quarve

extern "C" QuarveSetStateResult QUARVE_setstate(int address, intptr_t value) {
    using namespace quarve;
    const StateAddress at = splitStateAddress(address);
    std::optional<QuarveSetStateResult> result = applySystemState(at.id, value);
    const bool deviceState = !result;
    if (!result) result = deviceStates().apply(at.id, at.stage, value);
    if (result->value == 0 || result->status != 0) return *result;
    if (deviceState) noteAppliedState(at.id, at.stage);
    // The guard band and the capability record answer into host memory; nothing to keep.
    if (at.id == 63 || at.id == 401) return *result;
    if (driver().cache.set(at.id, at.stage, value)) {
        if (StateCallback callback = driver().stateCallback) callback(at.id, value);
    }
    return *result;
}

extern "C" intptr_t QUARVE_getstate(int address) {
    const quarve::StateAddress at = quarve::splitStateAddress(address);
    return quarve::driver().cache.get(at.id, at.stage).value_or(-1);
}
