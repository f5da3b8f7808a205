#include "VRXClient2/CommunicateHolder.h"

#include <mutex>
#include <new>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

// Never destroyed (a late callback must find them), and kept in static storage rather
// than on the heap, so an unloaded library leaves no block behind.
template <typename T>
T& lasting()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T;
    return *object;
}

struct HolderLock : std::mutex {};
// Only one InitCommunicate or ExitCommunicate runs at a time: loading and unloading the
// libraries are not to overlap.
struct LifecycleLock : std::mutex {};

std::mutex& holderLock() { return lasting<HolderLock>(); }
std::mutex& lifecycleLock() { return lasting<LifecycleLock>(); }
std::shared_ptr<VRXCommunicate>& holder() { return lasting<std::shared_ptr<VRXCommunicate>>(); }

void destroy(std::shared_ptr<VRXCommunicate> object)
{
    object->MarkClosed();
    object->LogOffServers();
    object->ReleaseLibraries();
    object.reset();
    LogWriteLine("End Log");
    CloseLog();
}

}  // namespace

std::shared_ptr<VRXCommunicate> AcquireCommunicate()
{
    std::lock_guard guard(holderLock());
    return holder();
}

std::shared_ptr<VRXCommunicate> CommunicateFromContext(void* context)
{
    std::lock_guard guard(holderLock());
    return holder().get() == context ? holder() : nullptr;
}

int32_t InitCommunicateInternal()
{
    std::lock_guard lifecycle(lifecycleLock());
    if (AcquireCommunicate()) {
        if (LogIsEnabled())
            LogWriteLine("VRX Client DLL Already Initialized\r\n");
        return VRX_ALREADY_INITIALIZED;
    }
    OpenLog("VRXClient_Log.txt");
    LogWriteLine("Start VRXClient Log");
    LogModuleVersion("VRXClint.DLL");
    std::shared_ptr<VRXCommunicate> object;
    try {
        object = std::make_shared<VRXCommunicate>();
    } catch (...) {
        LogWriteLine("VRXClientDLL Communicate Object could not be made");
        return VRX_OUT_OF_MEMORY;
    }
    {
        std::lock_guard guard(holderLock());
        holder() = object;
    }
    CallbackBlocks::clear();
    SetLobbyModeValue(2);
    object->BindLibraries();
    const int32_t verbose = ReadVerboseLevel();
    if (verbose != -99)
        object->SetVerboseLevel(verbose);
    return 0;
}

int32_t ExitCommunicateInternal()
{
    if (OnSystemLibraryThread())
        return VRX_ACCESS_DENIED;
    std::lock_guard lifecycle(lifecycleLock());
    std::shared_ptr<VRXCommunicate> object;
    {
        std::lock_guard guard(holderLock());
        object = std::move(holder());
        holder().reset();
    }
    if (!object)
        return VRX_SUBSYSTEM_FAILURE;
    // On the game's thread, which may give up the launcher's share of the hold that
    // auto-launch keeps on the library; the watchers of games still running keep theirs.
    // The detach at an unload never finds a share to give up (it keeps the library
    // loaded): only the process's end destroys a launcher that keeps one.
    object->mGameLauncher.Close();
    destroy(std::move(object));
    return 0;
}

void DetachCommunicate()
{
    std::shared_ptr<VRXCommunicate> object;
    {
        std::lock_guard guard(holderLock());
        object = std::move(holder());
        holder().reset();
    }
    if (object)
        destroy(std::move(object));
}
