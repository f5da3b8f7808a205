/*
 * Holds the single process-wide table; ResetTiming restores every default.
 */
#include "Timing.h"

namespace {
VRXDllTiming g_timing;
}

VRXDllTiming& Timing() { return g_timing; }

void ResetTiming() { g_timing = VRXDllTiming{}; }
