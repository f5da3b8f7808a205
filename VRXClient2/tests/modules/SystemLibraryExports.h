/* The exports of the system library stand-ins other than "VRXConnectToServer" (which one
   of them leaves to a dependency), for NAMED_EXPORT; "VRXSetChannelClosed" is not among
   them, as the real library does not export it either. */
#pragma once

#define SYSTEM_LIBRARY_EXPORTS_BUT_CONNECT(EXPORT) \
    EXPORT(VRXDLL_CheckVersionString) \
    EXPORT(VRXInitIdleCallback) \
    EXPORT(VRXAddCommChannel) \
    EXPORT(VRXAddCommChannelAtSlot) \
    EXPORT(VRXRequestSlotPosition) \
    EXPORT(VRXFreeSlotPosition) \
    EXPORT(VRXGetSlotList) \
    EXPORT(VRXQueryCommChannel) \
    EXPORT(VRXCloseCommChannel) \
    EXPORT(VRXLogOffServer) \
    EXPORT(VRXGetUserList) \
    EXPORT(VRXStartGame) \
    EXPORT(VRXGetMyUserData) \
    EXPORT(VRXSetMyUserData) \
    EXPORT(VRXGetUserData) \
    EXPORT(VRXSendMessage) \
    EXPORT(VRXSendLoggedMessage) \
    EXPORT(VRXSendCommand) \
    EXPORT(VRXGetUserCount) \
    EXPORT(VRXGetCommChannelCount) \
    EXPORT(VRXGetLastCommError) \
    EXPORT(VRXInitializeCommProfile) \
    EXPORT(VRXGetCommProfile) \
    EXPORT(VRXStartGameServer) \
    EXPORT(VRXGetUsersOnServer) \
    EXPORT(VRXGetRIFFList) \
    EXPORT(VRXGetServerInfo) \
    EXPORT(VRXGetReadyList) \
    EXPORT(VRXSetCommChannelFlags) \
    EXPORT(VRXSetServerFlags) \
    EXPORT(VRXReadGameMessage) \
    EXPORT(VRXGetServerList) \
    EXPORT(VRXSetHeartbeatTimeout) \
    EXPORT(VRXGetHeartbeatTimeout) \
    EXPORT(VRXSetCommChannelData) \
    EXPORT(VRXGetCommChannelData) \
    EXPORT(VRXSendFileToPlugIn) \
    EXPORT(VRXBootUserFromChannel) \
    EXPORT(VRXLocatePlayer) \
    EXPORT(VRXTerminateGameServer) \
    EXPORT(VRXGetGameServersList) \
    EXPORT(VRXStartGameServerOnHost) \
    EXPORT(VRXSetTimeoutRate)
