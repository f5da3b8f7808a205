// Typed calls through the binder's tables into the system library (kind 0), the login
// library (kind 1) and the connection analyzer (kind 2). While a kind is not loaded its
// calls reach the binder's stubs, which return -58 (or 0 for the version checks).
#pragma once

#include <cstdint>

#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXDll/SharedRecords.h"

// A call through a table may reach one of the binder's stubs, which stand in for exports
// of every type; clang's check of the called function's type is off for these calls.
#if defined(__clang__)
#define VRXCLINT_BINDER_CALL __attribute__((no_sanitize("function")))
#else
#define VRXCLINT_BINDER_CALL
#endif

namespace Sys {

// Reads the entry at slot of the given table and reinterprets it through BoundAs as a function of
// Signature. The macro is undefined at the end of the namespace.
#define VRXCLINT_BOUND(table, slot, Signature) BoundAs<Signature>(table[slot])

// Entry VRXDLL_CheckVersionString of the system library table, called with the version text.
VRXCLINT_BINDER_CALL inline int32_t CheckVersionString(const char* version)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXDLL_CheckVersionString, int32_t(const char*))(version);
}
// Returns the server id (0 or more) or a negative error. ConnectToRoomServer passes local copies
// of the host, identity and callbacks.
VRXCLINT_BINDER_CALL inline int32_t ConnectToServer(const char* host, uint32_t port, const ConnectBlock* block,
                               const ServerDataBlock* callbacks, uint32_t loginFlags)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXConnectToServer,
                          int32_t(const char*, uint32_t, const ConnectBlock*, const ServerDataBlock*, uint32_t))(
        host, port, block, callbacks, loginFlags);
}
// Registers an idle callback with its context in the system library.
VRXCLINT_BINDER_CALL inline int32_t InitIdleCallback(int32_t (*callback)(void*), void* context)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXInitIdleCallback,
                          int32_t(int32_t (*)(void*), void*))(callback, context);
}
// The comm id, protocol, request and flags are passed through unchanged.
VRXCLINT_BINDER_CALL inline int32_t AddCommChannel(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                              uint32_t flags)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXAddCommChannel,
                          int32_t(int32_t, uint32_t, uint32_t, ChannelRequest*, uint32_t))(serverId, protocol, commId,
                                                                                          request, flags);
}
// DisconnectFromRoomServer treats a negative result as a failed close and puts closingCommId back
// to -1.
VRXCLINT_BINDER_CALL inline int32_t CloseCommChannel(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXCloseCommChannel, int32_t(int32_t, uint32_t))(serverId,
                                                                                                             commId);
}
// DisconnectFromRoomServer records a negative result as the last error; logOffRoomAfterFailure
// ignores it.
VRXCLINT_BINDER_CALL inline int32_t LogOffServer(int32_t serverId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXLogOffServer, int32_t(int32_t))(serverId);
}
// Asks for the user list of one comm channel on the given server.
VRXCLINT_BINDER_CALL inline int32_t GetUserList(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetUserList, int32_t(int32_t, uint32_t))(serverId,
                                                                                                        commId);
}
// Fills user for the caller's own login. On 0, ConnectToRoomServer takes the userId from it.
VRXCLINT_BINDER_CALL inline int32_t GetMyUserData(int32_t serverId, UserRecord* user)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetMyUserData, int32_t(int32_t, UserRecord*))(serverId,
                                                                                                             user);
}
// The record is passed by non-const pointer, as the table entry's type requires.
VRXCLINT_BINDER_CALL inline int32_t SetMyUserData(int32_t serverId, UserRecord* user)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetMyUserData, int32_t(int32_t, UserRecord*))(serverId,
                                                                                                             user);
}
// Fills user with the data of userId on the given server.
VRXCLINT_BINDER_CALL inline int32_t GetUserData(int32_t serverId, uint32_t userId, UserRecord* user)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetUserData, int32_t(int32_t, uint32_t, UserRecord*))(
        serverId, userId, user);
}
using SendSignature = int32_t(int32_t, uint32_t, uint32_t, const uint32_t*, uint32_t, const void*, uint32_t);
// logged only chooses between the logged and plain send slots, which share SendSignature. The flag
// itself is not passed on.
VRXCLINT_BINDER_CALL inline int32_t SendMessage(bool logged, int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                           uint32_t userIdCount, const void* payload, uint32_t length)
{
    const auto slot = logged ? VRXDLLSlot::VRXSendLoggedMessage : VRXDLLSlot::VRXSendMessage;
    return VRXCLINT_BOUND(VRXDLLFunctionTable, slot, SendSignature)(serverId, commId, type, userIds, userIdCount,
                                                                   payload, length);
}
// ConnectToRoomServer stores the result as the server's user count and treats a negative value as
// an error.
VRXCLINT_BINDER_CALL inline int32_t GetUserCount(int32_t serverId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetUserCount, int32_t(int32_t))(serverId);
}
// Takes only the server id.
VRXCLINT_BINDER_CALL inline int32_t GetRIFFList(int32_t serverId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetRIFFList, int32_t(int32_t))(serverId);
}
// The word is passed through unchanged.
VRXCLINT_BINDER_CALL inline int32_t GetServerInfo(int32_t serverId, uint32_t word)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetServerInfo, int32_t(int32_t, uint32_t))(serverId,
                                                                                                          word);
}
// SetRoomServerSleep treats a negative result as an error, a positive one as finished, and 0 as a
// wake that needs the lists again.
VRXCLINT_BINDER_CALL inline int32_t SetServerFlags(int32_t serverId, uint32_t flags)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetServerFlags, int32_t(int32_t, uint32_t))(serverId,
                                                                                                           flags);
}
// ConnectToRoomServer calls this twice with zero seconds when heartbeats are off.
VRXCLINT_BINDER_CALL inline int32_t SetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t seconds)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetHeartbeatTimeout,
                          int32_t(int32_t, uint32_t, uint32_t))(serverId, flags, seconds);
}
// Takes no server id, so it is not tied to one connection.
VRXCLINT_BINDER_CALL inline int32_t SetTimeoutRate(uint32_t first, uint32_t second)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetTimeoutRate, int32_t(uint32_t, uint32_t))(first,
                                                                                                            second);
}
// Removes userId from the comm channel on the given server.
VRXCLINT_BINDER_CALL inline int32_t BootUserFromChannel(int32_t serverId, uint32_t commId, uint32_t userId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXBootUserFromChannel,
                          int32_t(int32_t, uint32_t, uint32_t))(serverId, commId, userId);
}
// The table entry is typed with a void pointer; the ChannelRequest pointer converts to it
// implicitly.
VRXCLINT_BINDER_CALL inline int32_t GetCommChannelData(int32_t serverId, ChannelRequest* request)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetCommChannelData, int32_t(int32_t, void*))(serverId,
                                                                                                            request);
}
// Goes through the login library's table, not the system library's.
VRXCLINT_BINDER_CALL inline int32_t LoginCheckVersionString(const char* version)
{
    return VRXCLINT_BOUND(LoginClientFunctionTable, LoginClientSlot::VRXLOGINCLIENTDLL_CheckVersionString,
                          int32_t(const char*))(version);
}
// An analyzer table entry that takes no arguments.
VRXCLINT_BINDER_CALL inline int32_t AnalyzeProtocolInit()
{
    return VRXCLINT_BOUND(AnalyzeAPIFunctionTable, AnalyzeAPISlot::AnalyzeProtocolInit, int32_t())();
}

// Like AddCommChannel, with a slot and a join word added at the end.
VRXCLINT_BINDER_CALL inline int32_t AddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                                    uint32_t flags, int32_t slot, uint32_t joinWord)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXAddCommChannelAtSlot,
                          int32_t(int32_t, uint32_t, uint32_t, ChannelRequest*, uint32_t, int32_t, uint32_t))(
        serverId, protocol, commId, request, flags, slot, joinWord);
}
// CreateRoomLobby sets kLobbyRoomFlags with this call and records a negative result as the last
// error.
VRXCLINT_BINDER_CALL inline int32_t SetCommChannelFlags(int32_t serverId, uint32_t commId, uint32_t flags)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetCommChannelFlags,
                          int32_t(int32_t, uint32_t, uint32_t))(serverId, commId, flags);
}
// The request is passed as const.
VRXCLINT_BINDER_CALL inline int32_t SetCommChannelData(int32_t serverId, const ChannelRequest* request)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSetCommChannelData,
                          int32_t(int32_t, const ChannelRequest*))(serverId, request);
}
// RoomRequestSlot reaches this through slotRequest with its signed arguments cast to unsigned.
VRXCLINT_BINDER_CALL inline int32_t RequestSlotPosition(int32_t serverId, uint32_t commId, uint32_t slot, uint32_t thirdWord)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXRequestSlotPosition,
                          int32_t(int32_t, uint32_t, uint32_t, uint32_t))(serverId, commId, slot, thirdWord);
}
// RoomFreeSlot reaches this with the current room's comm id.
VRXCLINT_BINDER_CALL inline int32_t FreeSlotPosition(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXFreeSlotPosition, int32_t(int32_t, uint32_t))(serverId,
                                                                                                             commId);
}
// UpdateRoomSlotList reaches this. The list itself arrives later as a slot list event, which
// onSlotList handles.
VRXCLINT_BINDER_CALL inline int32_t GetSlotList(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetSlotList, int32_t(int32_t, uint32_t))(serverId,
                                                                                                        commId);
}
// Asks for the ready list of one comm channel.
VRXCLINT_BINDER_CALL inline int32_t GetReadyList(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXGetReadyList, int32_t(int32_t, uint32_t))(serverId,
                                                                                                         commId);
}
// Takes the server id and a comm id.
VRXCLINT_BINDER_CALL inline int32_t StartGameServer(int32_t serverId, uint32_t commId)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXStartGameServer, int32_t(int32_t, uint32_t))(serverId,
                                                                                                            commId);
}
// startFlag is passed through unchanged.
VRXCLINT_BINDER_CALL inline int32_t StartGame(int32_t serverId, uint32_t commId, uint32_t startFlag)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXStartGame, int32_t(int32_t, uint32_t, uint32_t))(
        serverId, commId, startFlag);
}
// Sends length bytes of record under opcode to the comm channel.
VRXCLINT_BINDER_CALL inline int32_t SendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record, uint32_t length)
{
    return VRXCLINT_BOUND(VRXDLLFunctionTable, VRXDLLSlot::VRXSendCommand,
                          int32_t(int32_t, uint32_t, uint32_t, const void*, uint32_t))(serverId, commId, opcode,
                                                                                      record, length);
}

#undef VRXCLINT_BOUND

}  // namespace Sys
