#include "VRXLogin/LoginLibrary.h"

#include <mutex>
#include <new>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/LibraryLoader.h"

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
    // Static storage rather than the heap, so that an unloaded library leaves no block.
    alignas(ConnectionLock) static unsigned char storage[sizeof(ConnectionLock)];
    static auto* lock = new (storage) ConnectionLock;
    return *lock;
}

void PinLoginLibrary()
{
    static std::once_flag pinned;
    // In a program that links the library's code statically there is nothing to pin.
    std::call_once(pinned, [] { platform::PinLibraryOf(reinterpret_cast<const void*>(&PinLoginLibrary)); });
}
