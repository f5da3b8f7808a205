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

// ---- Channels (ChannelExports.cpp) ----
// VRXAddCommChannelAtSlot at any slot (-1) with join word 1.
VRXDLL_EXPORT int32_t VRXAddCommChannel(int32_t serverId, uint32_t protocol, uint32_t commId,
                                        ChannelRequest* request, uint32_t flags);
// The channel's protocol, name (32 bytes), the server's host text (64 bytes), the
// channel's port and the server's own user record. Null outs: -62, -63, -64, -8, -8 in
// argument order; -6 unknown server, -7 unknown channel.
VRXDLL_EXPORT int32_t VRXQueryCommChannel(int32_t serverId, uint32_t commId, uint32_t* protocol, char* name,
                                          char* host, uint32_t* port, UserRecord* user);
// The channel's flags word. -62 null out; -6, -7.
VRXDLL_EXPORT int32_t VRXGetCommChannelFlags(int32_t serverId, uint32_t commId, uint32_t* flags);
// Mode (1, 2, 4), drop (0x4000 on, 0x8000 off), 0x20 (refused with -23 on a channel
// that was only conditionally granted), the rate with 0x2000; then SET_COMM_FLAGS with
// the flags as given. The send's result, -23, or -6 for an unknown server or channel.
VRXDLL_EXPORT int32_t VRXSetCommChannelFlags(int32_t serverId, uint32_t commId, uint32_t flags);
// Not implemented by the library: -61 for a null out, else 0 with nothing filled.
VRXDLL_EXPORT int32_t VRXGetCommChannelData(int32_t serverId, void* record);
// Asks the server to change a channel's description (SET_CHANNEL_DATA). -61 null
// request; -6 unknown server or channel.
VRXDLL_EXPORT int32_t VRXSetCommChannelData(int32_t serverId, const ChannelRequest* request);
// Asks for the channel's client count (the answer comes as CLIENT_COUNT).
VRXDLL_EXPORT int32_t VRXGetCommChannelCount(int32_t serverId, uint32_t commId, uint32_t unused);
// Asks the server to remove a user from a channel; -59 for the control channel of
// server 0.
VRXDLL_EXPORT int32_t VRXBootUserFromChannel(int32_t serverId, uint32_t commId, uint32_t userId);

// ---- Users and servers (ServerExports.cpp) ----
// The number of users the server reported, or (server flag 0x400) the result of asking
// the server for it. -6 unknown server.
VRXDLL_EXPORT int32_t VRXGetUserCount(int32_t serverId);
// The own record for the own user id, else the reported user's. -62 null out; -6;
// -11 unknown user.
VRXDLL_EXPORT int32_t VRXGetUserData(int32_t serverId, uint32_t userId, UserRecord* user);
// Up to *count reported users in list order; *count becomes how many. -61 count null or
// below 1; -62 null array; -6.
VRXDLL_EXPORT int32_t VRXGetUsersOnServer(int32_t serverId, int32_t* count, UserRecord* users);
// The own user record. -61 null out; -6.
VRXDLL_EXPORT int32_t VRXGetMyUserData(int32_t serverId, UserRecord* user);
// Takes over the record's 64 bytes of user data (only those), sends the own record when
// they changed and copies it back over the caller's. -61 null; -6.
VRXDLL_EXPORT int32_t VRXSetMyUserData(int32_t serverId, UserRecord* user);
// The server's id, callbacks and contexts. -61 null out; -6.
VRXDLL_EXPORT int32_t VRXGetServerData(int32_t serverId, ServerDataBlock* block);
// Replaces the server's callbacks and contexts. -61 null; -6.
VRXDLL_EXPORT int32_t VRXSetServerData(int32_t serverId, const ServerDataBlock* block);
// Stores the server flags and sends ENABLE_FILTER (0x400), DISABLE_FILTER (0x800),
// SLEEP_SERVER (0x1000), WAKE_SERVER (0x2000) for the bits given. 0; -6.
VRXDLL_EXPORT int32_t VRXSetServerFlags(int32_t serverId, uint32_t flags);
// 0x2000: the library's heartbeat timeout becomes seconds; 0x1000: asks the server to
// use it (the send's result). -61 neither flag; -6.
VRXDLL_EXPORT int32_t VRXSetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t seconds);
// 0x2000: the library's heartbeat timeout; 0x1000: asks the server for its own. -62
// null out; -61 neither flag; a failed request's status.
VRXDLL_EXPORT int32_t VRXGetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t* seconds);
// Stores two rate values (nothing reads them) and sends a HEARTBEAT to server 0; 0 with
// no server registered.
VRXDLL_EXPORT int32_t VRXSetTimeoutRate(uint32_t first, uint32_t second);
// The socket error a new socket object records at creation (0 when sockets start).
VRXDLL_EXPORT int32_t VRXGetLastCommError(void);
// Messages arrive through the game-message callback: -1.
VRXDLL_EXPORT int32_t VRXReadGameMessage(void);
// No comm profiler: -1.
VRXDLL_EXPORT int32_t VRXGetCommProfile(void);
VRXDLL_EXPORT int32_t VRXInitializeCommProfile(void);

// ---- Requests to the server (RequestExports.cpp) ----
// Each queues one command on the server's control socket: 0, or VRXSendCommand's status.
VRXDLL_EXPORT int32_t VRXGetUserList(int32_t serverId, uint32_t commId);
VRXDLL_EXPORT int32_t VRXGetServerInfo(int32_t serverId, uint32_t word);
VRXDLL_EXPORT int32_t VRXGetServerList(int32_t serverId);
VRXDLL_EXPORT int32_t VRXGetRIFFList(int32_t serverId);
VRXDLL_EXPORT int32_t VRXGetReadyList(int32_t serverId, uint32_t commId);
VRXDLL_EXPORT int32_t VRXGetSlotList(int32_t serverId, uint32_t commId);
VRXDLL_EXPORT int32_t VRXRequestSlotPosition(int32_t serverId, uint32_t commId, uint32_t slot, uint32_t thirdWord);
VRXDLL_EXPORT int32_t VRXFreeSlotPosition(int32_t serverId, uint32_t commId);
// START_GAME on the channel (the flag travels as 1 or 0).
VRXDLL_EXPORT int32_t VRXStartGame(int32_t serverId, uint32_t commId, uint32_t startFlag);
VRXDLL_EXPORT int32_t VRXGetGameServersList(int32_t serverId);
// START_GAME_SERVER on the host's dotted address (at most 15 characters go out). -62
// null host.
VRXDLL_EXPORT int32_t VRXStartGameServerOnHost(int32_t serverId, uint32_t commId, const char* host);
VRXDLL_EXPORT int32_t VRXTerminateGameServer(int32_t serverId, uint32_t word);
// -6 unknown server.
VRXDLL_EXPORT int32_t VRXRestartRoomServer(int32_t serverId, uint32_t word);
VRXDLL_EXPORT int32_t VRXGetStatistics(int32_t serverId);
VRXDLL_EXPORT int32_t VRXLocatePlayer(int32_t serverId, uint32_t userId);

// ---- Game messages and files (GameMessageExports.cpp, FileToPlugIn.cpp) ----
// Queues a game message of a type (0x80 to 0x87, or a wire opcode) on the channel: to
// the channel (payload), to a list of users (count, the ids, payload) or to one user
// (the first id, payload). 0; -8 payload over 1000 bytes or not encodable; -62 a type
// without a body layout; -63 null list where ids are needed; -64 a one-user type
// without an id, or more ids than a message holds; -6; -7. With the channel's drop on,
// its unsent game messages are discarded first.
VRXDLL_EXPORT int32_t VRXSendMessage(int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                                     uint32_t userIdCount, const void* payload, uint32_t payloadLength);
// The same under the recorded wire opcode, written to the log.
VRXDLL_EXPORT int32_t VRXSendLoggedMessage(int32_t serverId, uint32_t commId, uint32_t type,
                                           const uint32_t* userIds, uint32_t userIdCount, const void* payload,
                                           uint32_t payloadLength);
// Sends a file to the server's plug-in: FILE_START, FILE_DATA per 1000 bytes,
// FILE_COMPLETED. The last send's result; -61 null, empty or 256+ character name; -6;
// -1 when the file cannot be opened or read (then no FILE_COMPLETED).
VRXDLL_EXPORT int32_t VRXSendFileToPlugIn(int32_t serverId, const char* fileName);

// ---- Game-server host choice (GameServerChoice.cpp) ----
// Asks for the game-server hosts; when the list arrives the library starts the game
// server on the host with the lowest measured latency.
VRXDLL_EXPORT int32_t VRXStartGameServer(int32_t serverId, uint32_t commId);

}  // extern "C"

// Process attach and detach of the library (run by the shared library's constructor and
// destructor; tests call them directly, several cycles per process).
void VRXDllProcessAttach();
void VRXDllProcessDetach();
