// The exports of the push library: C functions with undecorated names. Every one works on
// the process's push engine (made by the first call) and lets no exception out.
#pragma once

#include <cstdint>

#include "PatchPackage.h"

#define VRXPUSH_EXPORT extern "C" __attribute__((visibility("default")))

// Queues a package for the next update run. 1 queued, 0 refused (null or unterminated
// texts, no patch server location, stage folder not creatable).
VRXPUSH_EXPORT int32_t VRXPush_EnQPatch(const PatchPackage* package);
// Queues a package of the system: 0 "System", 1 "Push", 2 "Pelloran" under "InstallPath".
VRXPUSH_EXPORT int32_t VRXPush_EnQSystemPatch(int32_t kind);
// Removes the queued package of that name, or every package for null.
VRXPUSH_EXPORT void VRXPush_DeQPatch(const char* name);
// Starts an update run of the queued packages. 1.
VRXPUSH_EXPORT int32_t VRXPush_StartUpdates();
// The engine status; *total and *downloaded (each may be null) receive the byte counts.
VRXPUSH_EXPORT int32_t VRXPush_GetUpdateStatus(uint32_t* total, uint32_t* downloaded);
// The engine status; words[0..3] = total, downloaded, last updater error, status.
VRXPUSH_EXPORT int32_t VRXPush_GetStatus(uint32_t* words);
// Notes a cancel request for a package (logged only). 1, or 0 for a null name.
VRXPUSH_EXPORT int32_t VRXPush_Cancel(const char* name);
// Stops the running update at the updater's next callback. 1.
VRXPUSH_EXPORT int32_t VRXPush_Abort();
// Copies the path of the program that finishes locked patches into the buffer; returns
// the buffer (empty text when unknown), null for a null buffer.
VRXPUSH_EXPORT char* VRXPush_GetPath_Pelloran(char* buffer, uint32_t size);
