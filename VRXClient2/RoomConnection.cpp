// Connecting to the room server of a lobby room (and giving it its "LOBBY" room), sleep
// and wake, and disconnecting.
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

// Passed as the last argument of Sys::ConnectToServer, the login flags, when ConnectToRoomServer
// connects to the room server.
constexpr uint32_t kLoginFlags = 10;
// SetRoomServerSleep sends this word through Sys::SetServerFlags when its sleep argument is
// nonzero.
constexpr uint32_t kServerSleep = 0x1000;
// SetRoomServerSleep sends this word when its sleep argument is zero; only this case can go on to
// refresh the room's lists.
constexpr uint32_t kServerWake = 0x2000;
// CreateRoomLobby sets these flags on the comm channel of the LOBBY room right after creating it.
constexpr uint32_t kLobbyRoomFlags = 8;

// Maps a negative ConnectToServer result to the line logged on failure. VRX_ERR and
// VRX_INVALID_SOCKET share one text, and any code not listed gets the no-response text.
const char* roomConnectFailureText(int32_t code)
{
    switch (code) {
    case VRX_ERR_DUP_USER:
        return "Room Server reports that your account is already in use.";
    case VRX_ERR_SERVER_FULL:
        return "Room Server is full, please try again later.";
    case VRX_OUT_OF_MEMORY:
        return "System out of memory";
    case VRX_ERR:
    case VRX_INVALID_SOCKET:
        return "Communications problems while trying to Connect";
    case VRX_INCOMPATABLE_VERSIONS:
        return "Your VRX System is running an incompatable version, can not log-in";
    default:
        return "Room Server failed to respond, The system must be down.";
    }
}

}  // namespace

// The description of the "LOBBY" room this library creates itself.
RoomDescription LobbyRoomDescription()
{
    // Value-initialized, so every field not written below is zero.
    RoomDescription lobby{};
    CopyTextField(lobby.roomName, sizeof lobby.roomName, "LOBBY");
    // channelData is written as a character buffer of its own size.
    CopyTextField(reinterpret_cast<char*>(lobby.channelData), sizeof lobby.channelData,
                  "2|0|0|0|8|0:UNINITIALIZED ROOM CHANNEL DATA");
    return lobby;
}

// Puts kRoomNotConnected into every holder of the room server id: the room info, the channel, user
// and ready lists, and both send targets. Afterwards any call that checks for a negative id treats
// the room side as disconnected.
void VRXCommunicate::markRoomNotConnected()
{
    mRoomInfo.serverId.store(kRoomNotConnected);
    mRoomInfo.ChannelObject.SetServerId(kRoomNotConnected);
    mRoomInfo.UserObject.SetServerId(kRoomNotConnected);
    mReadyList.SetServerId(kRoomNotConnected);
    // Chat, kick and system messages must not reach a later server under the old id.
    mChatTarget.roomServerId.store(kRoomNotConnected);
    mCommandTarget.roomServerId.store(kRoomNotConnected);
}

// Used by ConnectToRoomServer when a step after a successful connect fails. The result of
// LogOffServer is not checked, so the state is reset either way.
void VRXCommunicate::logOffRoomAfterFailure(int32_t id)
{
    Sys::LogOffServer(id);
    // The system library no longer knows the id.
    markRoomNotConnected();
}

// Steps: check the arguments, leave any room server still connected, and get the room server's
// address from the lobby. Then connect with the room callbacks and wire the channel, user and
// ready objects and both send targets to the new id. Add the local CTRL channel, then read the
// user count, list the channels and make sure a LOBBY room exists. A failure after the connect
// logs off, unless Closed() is true.
int32_t VRXCommunicate::ConnectToRoomServer(const char* roomName, const char* password)
{
    LogLine(0, "VRXClientDLL Version %s, compiled on %s", "1.1 Alpha", "Feb 13 2001");
    ClearLastVRXError();
    if (mLobbyInfo.serverId.load() < 0)
        return VRX_LOBBY_NOT_CONNECTED;
    // The password is refused when FindNul finds no terminating zero within its first 8 bytes, or
    // when it is null.
    if (!password || FindNul(password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    if (!roomName || !*roomName)
        return VRX_PARAMETER_1_INVALID;
    // On the system library's own thread the call returns VRX_TIME_OUT_EXCEEDED before any state
    // changes.
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;

    // A room server still connected would go on feeding the room side: leave it first.
    if (mRoomInfo.serverId.load() >= 0)
        DisconnectFromRoomServer();

    // The host and port copied below are read from mLobbyInfo.info only after this lookup has
    // returned 0.
    const int32_t found = GetRoomServerInformationFromLobbyServer(roomName, password);
    if (found != 0) {
        LogLine(0, "ConnectToRoomServer->GetRoomServerInformationFromLobbyServer %d", found);
        return found;
    }

    // Host, port, callbacks and identity are taken under mLock into locals, so ConnectToServer
    // runs without holding the lock. The host is cut to 15 characters and a zero.
    char host[16];
    uint32_t port;
    ConnectBlock identity;
    // Chat events go to RoomChatCallback and all other room events go to RoomCallback, both with
    // this object as context.
    ServerDataBlock callbacks{0, &VRXCommunicate::RoomChatCallback, this, &VRXCommunicate::RoomCallback, this};
    {
        std::lock_guard guard(mLock);
        std::memcpy(host, mLobbyInfo.info.address, sizeof host);
        host[sizeof host - 1] = '\0';
        port = mLobbyInfo.info.port;
        mRoomInfo.callbacks = callbacks;
        identity = mRoomInfo.identity;
    }
    // mRoomConnecting is true only while ConnectToServer is running.
    mRoomConnecting.store(true);
    const int32_t id = Sys::ConnectToServer(host, port, &identity, &callbacks, kLoginFlags);
    // The id is stored even when it is negative. The failure branch then resets every holder of it
    // with markRoomNotConnected.
    mRoomInfo.serverId.store(id);
    mRoomConnecting.store(false);
    if (id < 0) {
        LogLine(0, "%s", roomConnectFailureText(id));
        SetLastVRXError(id);
        // Nothing is connected: the id must not be used as a server.
        markRoomNotConnected();
        return id;
    }

    // The own room user id is the server's.
    UserRecord own{};
    // If GetMyUserData fails, identity.userId keeps the value that was sent at login.
    if (Sys::GetMyUserData(id, &own) == 0) {
        std::lock_guard guard(mLock);
        mRoomInfo.identity.userId = own.userId;
    }

    const ListBlock list = CallbackBlocks::list();
    const FindBlock find = CallbackBlocks::find();
    const StatusBlock status = CallbackBlocks::status();
    // The channel list is reset to the new id and the room side is set to no room before the
    // game's callbacks are attached.
    mRoomInfo.ChannelObject.Reset(id);
    setNoRoom();
    mRoomInfo.ChannelObject.SetChangeCallback(list.roomChannels, list.context);
    mRoomInfo.ChannelObject.SetFoundCallback(find.channelFound, find.context);
    mReadyList.SetServerId(id);
    mReadyList.SetReadyCallback(status.ready, status.context);
    mRoomInfo.UserObject.SetServerId(id);
    mRoomInfo.UserObject.SetUserCallback(list.roomUsers, list.context);
    mRoomInfo.UserObject.SetUserFoundCallback(find.userFound, find.context);
    // Both targets take the new server id with the comm id VRX_ROOM_NOT_CREATED, so chat and
    // commands are refused until a room comm id is stored.
    for (ServerTarget* target : {&mChatTarget, &mCommandTarget}) {
        target->roomServerId.store(id);
        target->roomCommId.store(VRX_ROOM_NOT_CREATED);
    }

    // A CTRL channel record is added to the local channel list before the server's list is
    // requested.
    ChannelCreatedRecord control{};
    CopyTextField(control.channelName, sizeof control.channelName, "CTRL");
    control.protocol = 44;
    control.access = 2;
    mRoomInfo.ChannelObject.AddChannel(&control);

    // When heartbeats are off, both heartbeat timeouts of this server are set with zero seconds.
    if (HeartbeatsOn() == 0) {
        Sys::SetHeartbeatTimeout(id, 0x1000, 0);
        Sys::SetHeartbeatTimeout(id, 0x2000, 0);
        LogLine(0, "***Heartbeat OFF***");
    }

    // The count is stored before it is checked, so a negative error value is stored too.
    const int32_t users = Sys::GetUserCount(id);
    mRoomInfo.UserObject.ServerUserCount.store(users);
    if (users < 0) {
        LogWriteLine(FormatText("Error: in ConnectToRoomServer, VRXGetUserCount(%d) returned: %d", id, users));
        logOffRoomAfterFailure(id);
        SetLastVRXError(users);
        return users;
    }
    // In this step and the next, a failure logs off only while Closed() is false; otherwise the
    // error is just returned.
    const int32_t listed = mRoomInfo.ChannelObject.GetListOfChannels(LobbyMode());
    if (listed != 0) {
        LogWriteLine(FormatText("Error: in ConnectToRoomServer, GetListOfChannels() returned: %d", listed));
        if (!Closed())
            logOffRoomAfterFailure(id);
        return listed;
    }
    const int32_t lobby = CreateRoomLobby();
    if (lobby != 0) {
        LogWriteLine(FormatText("Error: in ConnectToRoomServer, CreateRoomLobby() returned: %d", lobby));
        if (!Closed())
            logOffRoomAfterFailure(id);
        return lobby;
    }
    return 0;
}

// Returns 0 at once when the channel list already holds LOBBY. Otherwise it creates the room, sets
// the lobby flags on the current comm channel, closes that channel and, in lobby mode, joins the
// room lobby.
int32_t VRXCommunicate::CreateRoomLobby()
{
    ClearLastVRXError();
    if (mRoomInfo.ChannelObject.FindChannel("LOBBY", 0) >= 0)
        return 0;
    const RoomDescription lobby = LobbyRoomDescription();
    const int32_t created = CreateRoom(&lobby, -1, 0);
    if (created != 0)
        return created;
    const int32_t id = mRoomInfo.serverId.load();
    // CreateRoom has just made the new room the current channel, so its comm id is the one
    // flagged.
    const int32_t commId = mRoomInfo.ChannelObject.GetCurrentCommId();
    const int32_t r = Sys::SetCommChannelFlags(id, static_cast<uint32_t>(commId), kLobbyRoomFlags);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    // ConnectToRoomLobby runs only while still connected, after RoomCloseCommChannel returns 0,
    // and in lobby mode. Its result is not returned.
    if (mRoomInfo.serverId.load() >= 0 && RoomCloseCommChannel() == 0 && LobbyMode() != 0)
        ConnectToRoomLobby();
    return 0;
}

// Returns 0 without any calls when no room server is connected. Otherwise it closes the current
// room channel, clears the room, logs off, closes the lobby comm channel and resets the ids. Only
// a LogOffServer error is returned.
int32_t VRXCommunicate::DisconnectFromRoomServer()
{
    ClearLastVRXError();
    const int32_t id = mRoomInfo.serverId.load();
    if (id < 0)
        return 0;
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t current = list.GetCurrentCommId();
    if (current > 0) {
        // closingCommId is set before the close call and put back to -1 when the call fails at
        // once.
        mRoomInfo.closingCommId.store(current);
        if (Sys::CloseCommChannel(id, static_cast<uint32_t>(current)) < 0)
            mRoomInfo.closingCommId.store(-1);
    }
    setNoRoom();
    LogLine(0, "DisconnectFromRoomServer %d", id);
    const int32_t r = Sys::LogOffServer(id);
    // The lobby comm channel is closed and the ids are reset even when LogOffServer failed.
    LobbyCloseCommChannel();
    markRoomNotConnected();
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

// Returns 0 when not connected. A negative flag result is recorded and returned. A positive
// result, or a sleep request, ends the call with 0. Only a wake that returns 0 lists the channels
// again and asks for the current room's lists.
int32_t VRXCommunicate::SetRoomServerSleep(uint16_t sleep)
{
    ClearLastVRXError();
    const int32_t id = mRoomInfo.serverId.load();
    if (id < 0)
        return 0;
    const int32_t r = Sys::SetServerFlags(id, sleep ? kServerSleep : kServerWake);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    if (r > 0 || sleep)
        return 0;
    // The relisting below is refused on the system library's own thread with
    // VRX_TIME_OUT_EXCEEDED.
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    const int32_t listed = mRoomInfo.ChannelObject.GetListOfChannels(LobbyMode());
    if (listed != 0) {
        // The server did not answer as awake: stop asking it and report why.
        LogWriteLine(FormatText("Error in SetRoomServerSleep, GetListOfChannels() returned: %d", listed));
        // When Closed() is true, the listing error is returned without logging off.
        if (Closed())
            return listed;
        const int32_t off = Sys::LogOffServer(id);
        markRoomNotConnected();
        if (off < 0)
            SetLastVRXError(off);
        return listed;
    }
    // Without a room there is nothing of one to ask for.
    if (mRoomInfo.ChannelObject.GetCurrentCommId() <= 0)
        return 0;
    // Reached only with a connected server and a current room (comm id above 0).
    return askRoomLists();
}
