/*
 * Each exported C function forwards to the matching method of the process's PushEngine through
 * onEngine. onEngine turns a missing engine or any thrown exception into that export's failure
 * value: 0, or null for the path. The exports keep no state of their own; all of it lives in the
 * engine.
 */
#include "VRXPushExports.h"

#include "PushEngine.h"

namespace {

// Runs the work on the engine; a missing engine or an escaping exception gives `failed`.
template <typename Result, typename Work>
Result onEngine(Result failed, Work work)
{
    try {
        PushEngine* engine = PushEngine::Instance();
        // A null instance gives the failure value, and the work never runs.
        return engine ? work(*engine) : failed;
    } catch (...) {
        return failed;
    }
}

}  // namespace

int32_t VRXPush_EnQPatch(const PatchPackage* package)
{
    return onEngine<int32_t>(0, [&](PushEngine& e) { return e.EnQueuePatch(package); });
}

int32_t VRXPush_EnQSystemPatch(int32_t kind)
{
    return onEngine<int32_t>(0, [&](PushEngine& e) { return e.EnQueueSystemPatch(kind); });
}

void VRXPush_DeQPatch(const char* name)
{
    // DeQueuePatch returns nothing, so the lambda returns 0 only to fit onEngine's Result type,
    // and the value is dropped.
    onEngine<int32_t>(0, [&](PushEngine& e) {
        e.DeQueuePatch(name);
        return 0;
    });
}

int32_t VRXPush_StartUpdates()
{
    return onEngine<int32_t>(0, [](PushEngine& e) { return e.StartUpdates(); });
}

int32_t VRXPush_GetUpdateStatus(uint32_t* total, uint32_t* downloaded)
{
    return onEngine<int32_t>(0, [&](PushEngine& e) { return e.GetUpdateStatus(total, downloaded); });
}

int32_t VRXPush_GetStatus(uint32_t* words)
{
    return onEngine<int32_t>(0, [&](PushEngine& e) { return e.GetStatus(words); });
}

int32_t VRXPush_Cancel(const char* name)
{
    return onEngine<int32_t>(0, [&](PushEngine& e) { return e.Cancel(name); });
}

int32_t VRXPush_Abort()
{
    return onEngine<int32_t>(0, [](PushEngine& e) { return e.Abort(); });
}

char* VRXPush_GetPath_Pelloran(char* buffer, uint32_t size)
{
    return onEngine<char*>(nullptr, [&](PushEngine& e) { return e.GetPelloranPath(buffer, size); });
}
