#include "dx8/Driver.h"

#include "dx8/DeviceWork.h"

namespace quarve {

Driver& driver() {
    // Constructed before the exit routine is registered, so it outlives that routine.
    static Driver instance = [] {
        Driver d;
        d.messageCallback = defaultMessageCallback;
        setDefaultFogTable(d);
        return d;
    }();
    return instance;
}

void resetDriver() {
    Driver& d = driver();
    releaseDevice();
    d = Driver{};
    d.messageCallback = defaultMessageCallback;
    setDefaultFogTable(d);
}

}  // namespace quarve
