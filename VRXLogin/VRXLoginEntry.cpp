// The shared library's load and unload notifications: the process attach and detach of
// the login library. Every one reports success; nothing here can fail the load.
#include "VRXLogin/LoginLibrary.h"

namespace {

__attribute__((constructor)) void onLibraryLoad()
{
    try {
        LoginLibraryAttach();
    } catch (...) {
    }
}

__attribute__((destructor)) void onLibraryUnload()
{
    try {
        LoginLibraryDetach();
    } catch (...) {
    }
}

}  // namespace
