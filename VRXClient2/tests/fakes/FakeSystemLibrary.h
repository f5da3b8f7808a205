// A stand-in for the system library ("VRXDLL.so", binder kind 0) for tests of the lobby
// client: it has the system library's exports, records every call with its arguments and
// records, returns scripted results, and delivers events and game messages to the
// callbacks a caller registered with VRXConnectToServer, the way the system library does:
// from a delivery thread of its own while holding its lock (which its exports take too),
// or during an export on the caller's thread. None is delivered for a server after its
// VRXLogOffServer.
//
// Scripting is through the FakeSys_* functions below (the test links the fake, and the
// binder's dlopen of its path finds the same loaded module).
#pragma once

#include <cstdint>

#include "VRXDll/SharedRecords.h"

extern "C" {

enum FakeSysDelivery : int32_t {
    kFakeSysFromThread = 0,  // queued for the delivery thread, after the call returned
    kFakeSysDuringCall = 1,  // delivered inside the export, on the caller's thread
};

// Forgets servers, scripts, calls and queued events; the next server id is 1.
void FakeSys_Reset();
// Every later call of the export returns `result` (VRXConnectToServer: the server id or a
// failure). FakeSys_ClearResult goes back to the export's own answer.
void FakeSys_SetResult(const char* exportName, int32_t result);
void FakeSys_ClearResult(const char* exportName);
// A user the server knows (VRXGetUserData); the own record keeps the connect block's
// name and data, with ownUserId as its id when that is not 0.
void FakeSys_SetUser(int32_t serverId, const UserRecord* record);
void FakeSys_SetOwnUserId(uint32_t ownUserId);
// What VRXGetCommChannelData writes into the caller's record from now on (null: nothing,
// as the system library does).
void FakeSys_SetChannelData(const ChannelRequest* answer);
// When the export is next called (each time, until reset), an event of the server it
// was called for goes to that server's command callback.
void FakeSys_OnCall(const char* exportName, uint32_t opcode, const void* record, uint32_t length, int32_t delivery);
// Forgets the export's reactions.
void FakeSys_ClearReactions(const char* exportName);
// An event / a game message for the server, from the delivery thread.
void FakeSys_Deliver(int32_t serverId, uint32_t opcode, const void* record, uint32_t length);
void FakeSys_DeliverChat(int32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode, const void* data,
                         uint16_t length);
// While held, queued deliveries wait; release lets them go.
void FakeSys_Hold(int32_t on);
// 1 once nothing is queued (and not held) and no delivery is running; 0 after timeoutMs
// of real time.
int32_t FakeSys_WaitDelivered(uint32_t timeoutMs);
// A function the delivery thread runs under the lock (as a callback would), for tests of
// what happens on that thread.
void FakeSys_RunOnDeliveryThread(void (*function)(void*), void* argument);

// Calls of the export so far.
int32_t FakeSys_CallCount(const char* exportName);
// The arguments of its latest call as text ("a,b,c"): the length of the text, -1 when
// never called. The text is cut to size - 1 characters and zero-ended.
int32_t FakeSys_LastCall(const char* exportName, char* text, uint32_t size);
// The record or payload bytes of its latest call: their count (all of them, even when
// more than size), -1 when never called.
int32_t FakeSys_LastRecord(const char* exportName, void* buffer, uint32_t size);
// Servers connected and not logged off.
int32_t FakeSys_ServerCount();
// Whether the idle callback set by VRXInitIdleCallback is the given one.
void* FakeSys_IdleCallback();

}  // extern "C"
