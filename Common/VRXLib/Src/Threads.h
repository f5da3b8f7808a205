// Process-wide helpers of the network-play libraries: named threads remembered in a
// list, sleeps, re-entrant mutex handles and the time-of-day stamp used for time-outs
// and heartbeats. Sleeps and the stamp go through platform::clock(), so tests can
// install a platform::FakeClock.
#pragma once

#include <cstdint>

// Opaque thread handle (pointer-sized); 0 means no thread.
typedef uintptr_t VRXThreadHandle;
// Opaque mutex handle (pointer-sized); 0 means closed / none.
typedef uintptr_t VRXMutexHandle;

// Thread routines: the C run-time shape and the system shape. The result of a routine
// is ignored.
typedef unsigned (*VRXThreadRoutine)(void* argument);
typedef void (*VRXThreadProc)(void* argument);

// Starts routine(argument) on a new thread and appends it to this library's thread
// list under name (not copied: the caller keeps the text alive; may be null).
// Returns the thread's handle, 0 when no thread was started.
VRXThreadHandle BeginNamedThread(VRXThreadRoutine routine, void* argument, const char* name);
VRXThreadHandle BeginNamedThread(VRXThreadProc routine, void* argument, const char* name);

// Starts routine(context) on a new thread at the given priority (0 normal, 1 above
// normal, 2 highest; anything else runs normal) and appends it to the thread list.
// Returns the thread's identifier, 0 when no thread was created.
uint32_t CreateNamedThread(VRXThreadRoutine routine, void* context, const char* name, int priority);

// As BeginNamedThread, for a short-lived worker that nobody waits for: its record leaves
// the thread list as soon as its routine has returned, and the thread is then detached.
VRXThreadHandle BeginWorkerThread(VRXThreadRoutine routine, void* argument, const char* name);

// Waits, without limit, for every thread of the list in order, removing each record as
// its thread ends; prints "Waiting for a thread to finish\n" on standard output before
// waiting for a named one. Returns at once for an empty list.
void WaitForAllThreads();
// Waits up to `milliseconds` (0xFFFFFFFF: no limit) for the thread with this identifier
// or handle (both are the thread's id). True when it has ended, and its record is then
// removed; true also for an id the list does not hold.
bool WaitForThread(uint32_t id, uint32_t milliseconds);
// Frees the thread list and the mutex table (they are built again when next needed).
// For a library's unload, once none of its threads runs and no mutex handle is in use.
void ReleaseThreadTables();
// Number of records in the thread list (threads that ended by themselves included).
int ThreadListCount();

// Sleeps count / 1000 milliseconds; below 1000 it only gives up the time slice.
void SleepMicroseconds(uint32_t count);
// Sleeps 10 milliseconds.
void SleepShort();

// Unnamed mutex, re-entrant for its owner, created unowned. Stores the handle in
// *handle and returns it (0 when handle is null).
VRXMutexHandle CreateMutexHandle(VRXMutexHandle* handle);
// Waits without limit until the calling thread owns the mutex. 0 when owned, -1 for a
// null or closed handle.
int WaitMutex(VRXMutexHandle* handle);
// Releases one ownership count. 1 on success, 0 when the caller does not own it or the
// handle is null or closed.
int ReleaseMutexHandle(VRXMutexHandle* handle);
// Closes the mutex and sets *handle to 0. 1 on success, 0 for a null or closed handle.
int CloseMutexHandle(VRXMutexHandle* handle);

// Time of day in UTC: milliseconds (0 to 86,399,999) and seconds (0 to 86,399) since
// midnight. The values wrap at midnight.
struct SystemTimeStamp {
    uint32_t milliseconds = 0;
    uint32_t seconds = 0;
};
static_assert(sizeof(SystemTimeStamp) == 8);

void GetSystemTimeStamp(SystemTimeStamp* stamp);
