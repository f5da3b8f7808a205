#include "dx8/DeviceStates.h"

#include "dx8/Driver.h"
#include "dx8/Environment.h"
#include "dx8/FastMemory.h"

namespace quarve {
namespace {

DeviceStates g_plain;
DeviceStates* g_current = &g_plain;

}  // namespace

QuarveSetStateResult DeviceStates::apply(int, int, intptr_t) { return {0, 0}; }

void DeviceStates::applyDefaults() {
    Driver& d = driver();
    d.processor = detectProcessor(machineCpuid(), environmentValue);
    driverMemoryRoutines() = chooseMemoryRoutines(d.processor);
}

bool DeviceStates::selectWindow(int id) { return id == 2; }

DeviceStates& deviceStates() { return *g_current; }

void setDeviceStates(DeviceStates* states) { g_current = states ? states : &g_plain; }

}  // namespace quarve
