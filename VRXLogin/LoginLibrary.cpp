#include "VRXLogin/LoginLibrary.h"

#include <mutex>

#include "Common/VRXLib/Src/LogStream.h"

namespace {
std::mutex g_attachLock;
int g_attachCount = 0;  // guarded by g_attachLock
}  // namespace

void LoginLibraryAttach()
{
    std::lock_guard guard(g_attachLock);
    if (g_attachCount == 0) {
        OpenLog("VRXLogin_Log.txt");
        VRXLOG(<< "Start VRXLogin Log");
        LogModuleVersion("VRXLogin.Dll");
    }
    ++g_attachCount;
}

void LoginLibraryDetach()
{
    std::lock_guard guard(g_attachLock);
    if (g_attachCount <= 0) return;
    if (--g_attachCount == 0) {
        VRXLOG(<< "End Log");
        CloseLog();
    }
}

int LoginLibraryAttachCount()
{
    std::lock_guard guard(g_attachLock);
    return g_attachCount;
}

ConnectionLock& TheConnectionLock()
{
    static ConnectionLock lock;
    return lock;
}
