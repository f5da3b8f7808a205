// The shared library's entry: attach when it is loaded, detach when it is unloaded.
#include "VRXDllExports.h"

__attribute__((constructor)) static void VRXDllLoaded() { VRXDllProcessAttach(); }
__attribute__((destructor)) static void VRXDllUnloaded() { VRXDllProcessDetach(); }
