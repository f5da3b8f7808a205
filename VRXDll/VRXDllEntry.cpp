// The shared library's entry: attach when it is loaded, detach when it is unloaded.
//
// The process-wide tables these use are built on first use rather than as ordinary
// globals, because at process exit the C++ globals of a library are destroyed before its
// ELF destructor runs; the destructor frees them itself at the very end.
#include "Runtime.h"
#include "VRXDllExports.h"

__attribute__((constructor)) static void VRXDllLoaded() { VRXDllProcessAttach(); }

__attribute__((destructor)) static void VRXDllUnloaded()
{
    VRXDllProcessDetach();
    Runtime::ReleaseGlobals();
}
