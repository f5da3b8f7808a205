// The shared library's own parts: its file version, and the unload, which ends the
// process's engine (aborting a run in progress) before the code goes away.
#include "VRXPush/PushEngine.h"
#include "platform/Module.h"

PLATFORM_FILE_VERSION("1.0.0.0")

__attribute__((destructor)) static void VRXPushUnloaded()
{
    PushEngine::DestroyInstance();
}
