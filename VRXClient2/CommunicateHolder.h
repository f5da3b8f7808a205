// The process-wide communicate object: made by InitCommunicate (and the library's load),
// destroyed by ExitCommunicate (and its unload). Everything that uses the object holds a
// shared reference for as long as it runs, so the object outlives the last export, wait
// or callback that began before it was destroyed.
#pragma once

#include <cstdint>
#include <memory>

class VRXCommunicate;

// The object, or null when there is none.
std::shared_ptr<VRXCommunicate> AcquireCommunicate();
// The object a system-library callback names as its context, when it is still the
// live one; null otherwise (the callback then does nothing).
std::shared_ptr<VRXCommunicate> CommunicateFromContext(void* context);

// -80 when the object exists, else 0 after making it (library load failures only logged).
int32_t InitCommunicateInternal();
// -58 when there is none; -23 on a system-library callback thread, which the destruction
// would have to wait for; else logs off both servers, unloads the libraries, writes
// "End Log", closes the log and returns 0.
int32_t ExitCommunicateInternal();
// The library's unload: as ExitCommunicateInternal, on any thread.
void DetachCommunicate();
