// The exported C interface of the system library. Only the names listed in VRXDll.map
// are visible in the shared library; no exception leaves an export.
#pragma once

#include <cstdint>

#include "SharedRecords.h"

// Marks an exported function; the version script VRXDll.map decides what the shared
// library finally shows.
#define VRXDLL_EXPORT __attribute__((visibility("default")))

// The protocol version this library announces at login and checks callers against.
inline constexpr char kVRXDLLVersion[] = "4.1.0.0";

extern "C" {

// 1 when the caller's text equals kVRXDLLVersion in its major and API parts, else 0
// (and, while the library's log is open, the line "Versions Differ: <text> ... 4.1.0.0").
VRXDLL_EXPORT int32_t VRXDLL_CheckVersionString(const char* version);

// Connects to host:port and logs the user in (ATTACH for the monitor user id). The new
// server id, the id of the same user's existing connection, or a negative status:
// -60 null host, -61 port outside 1-65535, -62 null block, -31 no socket, -1 refused or
// no usable answer, -2 library stopping, -51 cancelled by the idle callback,
// -34 versions differ, -3 duplicate user, -4 server full.
VRXDLL_EXPORT int32_t VRXConnectToServer(const char* host, uint32_t port, const ConnectBlock* block,
                                         const ServerDataBlock* serverData, uint32_t loginFlags);
// Logs off and lets the server go; -20 for an unknown server.
VRXDLL_EXPORT int32_t VRXLogOffServer(int32_t serverId);
// The callback called between the waits of a connect or channel opening; 1 cancels.
VRXDLL_EXPORT int32_t VRXInitIdleCallback(int32_t (*callback)(void* context), void* context);
// Queues a system command (or, for opcodes 128 to 154, a game message) on the server's
// control socket. 0; -6 unknown server; -28 no control socket; -7 unknown comm id;
// -1 when the command cannot be encoded.
VRXDLL_EXPORT int32_t VRXSendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record,
                                     uint32_t recordLength);
// Opens a comm channel at the server: protocol 33 TCP and 66 TCP with drop share the
// control socket; 44 UDP gets the server's UDP socket (one per server), proved by a
// handshake and read by its own Listener; 55 tries UDP and falls back to 66. The granted
// comm id, or -61 bad protocol, -63 null request or a port other than the server's,
// -6 unknown server, -5 comm id already open, -31 no UDP socket, -1 a UDP channel on a
// server that has its UDP socket already (nothing sent) or the server lost meanwhile,
// -2 no answer in time (at once when called from a callback, nothing sent), -51
// cancelled by the idle callback, -23 denied, -32 the UDP path failed.
VRXDLL_EXPORT int32_t VRXAddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId,
                                              ChannelRequest* request, uint32_t flags, int32_t slot,
                                              uint32_t joinWord);
// Closes a comm channel; comm id 0 is refused (use VRXLogOffServer). 0.
VRXDLL_EXPORT int32_t VRXCloseCommChannel(int32_t serverId, uint32_t commId);

}  // extern "C"

// Process attach and detach of the library (run by the shared library's constructor and
// destructor; tests call them directly, several cycles per process).
void VRXDllProcessAttach();
void VRXDllProcessDetach();
