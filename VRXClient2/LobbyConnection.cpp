// Logging in to the lobby server, logging out, sleep and wake, and asking the lobby
// server where a room server is.
#include <cstdlib>
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

// Port used when the caller passes 0 and when the configured port reads as 0.
constexpr uint32_t kDefaultLobbyPort = 8888;
constexpr char kDefaultLobbyHost[] = "localhost";
// Protocol value passed to AddCommChannel for lobby channels and stored in the local CTRL channel.
constexpr uint32_t kTcpProtocol = 33;
// Flags sent through SetServerFlags by SetLobbyServerSleep: one to sleep, one to wake.
constexpr uint32_t kServerSleep = 0x1000;
constexpr uint32_t kServerWake = 0x2000;
constexpr uint32_t kLoginFlags = 10;
// Settings key that ReadSystemValue reads for the lobby host and port when the caller gives no
// host.
constexpr char kSettingsPath[] = "SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";

// Text logged for a failed connect. Any code not listed gives the server-down text.
const char* connectFailureText(int32_t code)
{
    switch (code) {
    case VRX_ERR_DUP_USER:
        return "Lobby Server reports that your account is already in use.";
    case VRX_ERR_SERVER_FULL:
        return "Lobby Server is full, please try again later.";
    case VRX_OUT_OF_MEMORY:
        return "System out of memory";
    case VRX_ERR:
    case VRX_INVALID_SOCKET:
        return "Communications problems while trying to Connect";
    case VRX_INCOMPATABLE_VERSIONS:
        return "Your VRX System is running an incompatable version, can not log-in";
    default:
        return "Lobby Server failed to respond, The system must be down.";
    }
}

}  // namespace

// Shared by DisconnectFromLobbyServer and a reconnect: closes the current lobby channel, logs off
// and forgets the server. With no server (a negative id) it returns 0 and does nothing. A failing
// close is recorded as the last error but does not stop the log-off, and the log-off's own error
// is the one returned.
int32_t VRXCommunicate::disconnectSteps()
{
    ClearLastVRXError();
    const int32_t id = mLobbyInfo.serverId.load();
    if (id < 0)
        return 0;
    LogWriteLine("Disconnecting from Lobby Server");
    const int32_t current = mLobbyInfo.ChannelObject.GetCurrentCommId();
    if (current > 0) {
        // closingCommId is set before the close so the CHANNEL_CLOSED event it triggers is
        // recognised as this client's and not reported. On failure it is reset to -1 so a later
        // close by the server is still reported.
        mLobbyInfo.closingCommId.store(current);
        const int32_t r = Sys::CloseCommChannel(id, static_cast<uint32_t>(current));
        if (r < 0) {
            mLobbyInfo.closingCommId.store(-1);
            SetLastVRXError(r);
        }
    }
    // -6 marks that no channel is current.
    mLobbyInfo.ChannelObject.SetCurrentCommId(-6);
    const int32_t r = Sys::LogOffServer(id);
    // The server is forgotten even when the log-off fails, so no later call uses the id.
    forgetLobbyServer();
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

// Marks the lobby not connected everywhere its id is kept: the shared info, the channel and user
// lists, and the lobby id of the chat and command targets.
void VRXCommunicate::forgetLobbyServer()
{
    mLobbyInfo.serverId.store(kLobbyNotConnected);
    mLobbyInfo.ChannelObject.SetServerId(kLobbyNotConnected);
    mLobbyInfo.UserObject.SetServerId(kLobbyNotConnected);
    mChatTarget.lobbyServerId.store(-6);
    mCommandTarget.lobbyServerId.store(-6);
}

int32_t VRXCommunicate::DisconnectFromLobbyServer() { return disconnectSteps(); }

// Logs in. It disconnects any earlier lobby connection, picks host and port, stores the identity
// and callbacks, connects, sets up the lists and targets, and fetches the channel list. The result
// is 0 or a negative error, which is also kept as the last error. If a step after the connect
// fails, the server is logged off and forgotten again.
int32_t VRXCommunicate::ConnectToLobbyServer(const char* userName, uint32_t userId, const char* host, uint32_t port,
                                             const void* userData, int32_t userDataLength)
{
    const int32_t previous = mLobbyInfo.serverId.load();
    // Both not-connected values count as free. Any other stored id, including a negative one from
    // a failed connect, leads to a full disconnect first.
    if (previous != kLobbyNotConnected && previous != VRX_NOT_CONNECTED) {
        LogWriteLine("Cleanup for user not calling DisconnectFromLobbyServer\r\n");
        LogLine(0, "Please disconnect from the lobby server before reconnecting!\r\n");
        disconnectSteps();
    }
    LogLine(0, "VRXClientDLL Version %s, compiled on %s", "1.1 Alpha", "Feb 13 2001");
    ClearLastVRXError();
    if (!userName || !*userName)
        return VRX_PARAMETER_1_INVALID;
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;  // its waits could only end through this very thread

    // Where to connect.
    char chosenHost[33] = {};
    // Port 0 means the default 8888.
    uint32_t chosenPort = port ? port : kDefaultLobbyPort;
    char setting[128];
    uint32_t size = sizeof setting;
    // The host is the caller's, else the configured host (with its port, if that is set too), else
    // localhost. Each is copied into 33 bytes, so at most 32 characters are kept.
    if (host && *host) {
        CopyTextField(chosenHost, sizeof chosenHost, host);
    } else if (ReadSystemValue(kSettingsPath, "LobbyServerIP", setting, &size)) {
        CopyTextField(chosenHost, sizeof chosenHost, setting);
        // The first read changed size to that value's length, so size is reset before the port is
        // read.
        size = sizeof setting;
        if (ReadSystemValue(kSettingsPath, "LobbyServerPort", setting, &size)) {
            // A port setting that reads as 0, such as "0" or text with no leading digits, falls
            // back to 8888.
            const int32_t configured = std::atoi(setting);
            chosenPort = configured ? static_cast<uint32_t>(configured) : kDefaultLobbyPort;
        }
    } else {
        CopyTextField(chosenHost, sizeof chosenHost, kDefaultLobbyHost);
    }

    ConnectBlock identity{};
    CopyTextField(identity.userName, sizeof identity.userName, userName);  // at most 31 characters
    identity.userId = userId;
    // Caller data is copied only for a positive length, capped at 64 bytes: a length of 100 copies
    // 64, and -1 copies none.
    if (userData && userDataLength > 0)
        std::memcpy(identity.userData, userData, std::min<std::size_t>(static_cast<std::size_t>(userDataLength), 64));
    {
        // The chosen address, the identity and the callbacks are stored under mLock, because other
        // threads read them.
        std::lock_guard guard(mLock);
        CopyTextField(mLobbyHost, sizeof mLobbyHost, chosenHost);
        mLobbyPort = chosenPort;
        mLobbyInfo.identity = identity;
        // Both callbacks get this object as their context, which CommunicateFromContext turns back
        // into the object.
        mLobbyInfo.callbacks = ServerDataBlock{0, &VRXCommunicate::LobbyChatCallback, this,
                                               &VRXCommunicate::LobbyCallback, this};
    }

    // A positive configured time-out is handed to the system library; 0 or less keeps its default.
    const int32_t timeout = ReadServerTimeout();
    if (timeout > 0) {
        LogLine(0, "**** Setting VRXDLL Connection Timeout to %d seconds ****", timeout);
        Sys::SetTimeoutRate(static_cast<uint32_t>(timeout), 0);
    }
    const StatusBlock status = CallbackBlocks::status();
    Sys::InitIdleCallback(status.idle, status.context);
    Report(mLobbyInfo.ChannelObject.GetCurrentName().c_str(), identity.userName, userId, 0, "User logging on.");

    // The callbacks are copied out under mLock and passed from the copy, so the lock is not held
    // during the connect, while handlers such as the server-info event take it.
    ServerDataBlock callbacks;
    {
        std::lock_guard guard(mLock);
        callbacks = mLobbyInfo.callbacks;
    }
    const int32_t id = Sys::ConnectToServer(chosenHost, chosenPort, &identity, &callbacks, kLoginFlags);
    // The id is stored even when negative, so calls that test for a negative id treat a failed
    // connect as not connected.
    mLobbyInfo.serverId.store(id);
    if (id < 0) {
        LogLine(0, "%s", connectFailureText(id));
        SetLastVRXError(id);
        return id;
    }

    // The own record as the server has it: the user id to use from now on is the
    // server's, whatever the caller passed.
    UserRecord own{};
    if (Sys::GetMyUserData(id, &own) == 0) {
        std::lock_guard guard(mLock);
        mLobbyInfo.identity.userId = own.userId;
    }

    const ListBlock list = CallbackBlocks::list();
    const FindBlock find = CallbackBlocks::find();
    // The lists and targets are pointed at the new server only after the connect has succeeded.
    mLobbyInfo.ChannelObject.SetServerId(id);
    mLobbyInfo.ChannelObject.SetChangeCallback(list.lobbyChannels, list.context);
    mLobbyInfo.ChannelObject.SetFoundCallback(find.channelFound, find.context);
    mLobbyInfo.UserObject.SetServerId(id);
    mChatTarget.pointAtLobby(id);
    mCommandTarget.pointAtLobby(id);

    // A control channel named CTRL with comm id 0 is added to the local lobby list only; nothing
    // is sent to the server.
    ChannelCreatedRecord control{};
    CopyTextField(control.channelName, sizeof control.channelName, "CTRL");
    control.protocol = kTcpProtocol;
    control.access = 2;
    mLobbyInfo.ChannelObject.AddChannel(&control);

    // When heartbeats are turned off, both heartbeat time-outs of this server are set to 0.
    if (HeartbeatsOn() == 0) {
        Sys::SetHeartbeatTimeout(id, 0x1000, 0);
        Sys::SetHeartbeatTimeout(id, 0x2000, 0);
        LogLine(0, "***Heartbeat OFF***");
    }

    // Initial user count, which the event handlers adjust from here on. A negative count is an
    // error: the server is logged off and forgotten, and the count is returned.
    const int32_t users = Sys::GetUserCount(id);
    mLobbyInfo.UserObject.ServerUserCount.store(users);
    if (users < 0) {
        LogWriteLine(FormatText("Error: mLobbyInfo.UserObject.mUsers.ServerUserCount = %d", users));
        Sys::LogOffServer(id);
        forgetLobbyServer();
        SetLastVRXError(users);
        return users;
    }

    // Channel list for the lobby mode. Unless the object is closing, any nonzero result logs off
    // and forgets the server. Only a negative result is returned; a positive one gives 0.
    const int32_t r = mLobbyInfo.ChannelObject.GetListOfChannels(LobbyMode());
    if (r != 0 && !Closed()) {
        Sys::LogOffServer(id);
        forgetLobbyServer();
    }
    return r >= 0 ? 0 : r;
}

// Sends sleep (nonzero argument) or wake to the lobby server; with no server it returns 0. When a
// wake is answered with 0, the channel list is fetched again. If that fetch fails, the server is
// logged off and forgotten unless the object is closing, and the list's error is returned.
int32_t VRXCommunicate::SetLobbyServerSleep(uint16_t sleep)
{
    ClearLastVRXError();
    const int32_t id = mLobbyInfo.serverId.load();
    if (id < 0)
        return 0;
    const int32_t r = Sys::SetServerFlags(id, sleep ? kServerSleep : kServerWake);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    // A positive answer or a sleep needs no new list; only a wake answered with 0 fetches it
    // again.
    if (r > 0 || sleep)
        return 0;
    const int32_t listed = mLobbyInfo.ChannelObject.GetListOfChannels(LobbyMode());
    if (listed == 0)
        return 0;
    LogWriteLine(
        FormatText("Error: in VRXCommunicate::SetLobbyServerSleep, GetListOfChannels returned %d", listed));
    if (Closed())
        return listed;
    const int32_t off = Sys::LogOffServer(id);
    forgetLobbyServer();
    if (off < 0) {
        SetLastVRXError(off);
        return off;
    }
    return listed;
}

// Leaves the current lobby channel, joins the room named name and asks the lobby server where its
// room server is. The password must end within 8 bytes, so it has at most 7 characters. Returns
// the wait's result; the info itself is stored by the SERVER_INFO event.
int32_t VRXCommunicate::GetRoomServerInformationFromLobbyServer(const char* name, const char* password)
{
    ClearLastVRXError();
    const int32_t id = mLobbyInfo.serverId.load();
    if (id < 0)
        return VRX_LOBBY_NOT_CONNECTED;
    if (!password || FindNul(password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    VRXChannelListObject& list = mLobbyInfo.ChannelObject;
    const int32_t current = list.GetCurrentCommId();
    // The current channel is closed first and flagged in closingCommId, as in disconnectSteps. On
    // failure no channel is current and the error is returned.
    if (current > 0) {
        mLobbyInfo.closingCommId.store(current);
        const int32_t r = Sys::CloseCommChannel(id, static_cast<uint32_t>(current));
        if (r < 0) {
            mLobbyInfo.closingCommId.store(-1);
            SetLastVRXError(r);
            list.SetCurrentCommId(-6);
            return r;
        }
    }
    list.SetCurrentCommId(-6);
    // The comm id is looked up while no channel is current, and stored even when negative, so a
    // failed lookup leaves no current channel and returns its error.
    const int32_t commId = list.FindLobbyCommID(name, 0);
    list.SetCurrentCommId(commId);
    if (commId < 0)
        return commId;
    list.SetCurrentName(name);

    std::string userName;
    uint32_t userId;
    // The room identity is built from a zeroed block with the lobby's name and the server-given
    // id.
    identityOf(mLobbyInfo, userName, userId);
    {
        std::lock_guard guard(mLock);
        mRoomInfo.identity = ConnectBlock{};
        CopyTextField(mRoomInfo.identity.userName, sizeof mRoomInfo.identity.userName, userName.c_str());
        mRoomInfo.identity.userId = userId;
    }
    Report(mRoomInfo.ChannelObject.GetCurrentName().c_str(), userName.c_str(), userId, 0,
           "User entering Room Server.");

    ChannelRequest request{};
    CopyTextField(request.channelName, sizeof request.channelName, list.GetCurrentName().c_str());
    CopyTextField(request.channelTag, sizeof request.channelTag, password);
    {
        std::lock_guard guard(mLock);
        // The request is also kept in the lobby info, under mLock.
        mLobbyInfo.channelRecord = request;
    }
    int32_t r = Sys::AddCommChannel(id, kTcpProtocol, static_cast<uint32_t>(commId), &request, 0);
    // A channel that is already open counts as joined.
    if (r < 0 && r != VRX_ERR_CHANNEL_ALREADY_OPEN) {
        SetLastVRXError(r);
        return r;
    }
    // The state is set to 0 before asking. The lobby SERVER_INFO event sets it to 2, which ends
    // the wait below.
    mLobbyInfo.state.store(0);
    r = Sys::GetServerInfo(id, static_cast<uint32_t>(commId));
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    LogLine(0, "Waiting for GetServerInfo callback.");
    const int32_t waited = Wait([this] { return mLobbyInfo.state.load() == 2; }, true);
    // On a time-out the state is set to 2 as if the info had arrived, and the time-out is
    // returned.
    if (waited == VRX_TIME_OUT_EXCEEDED)
        mLobbyInfo.state.store(2);
    return waited;
}

// Leaves the current lobby channel the way disconnectSteps does but keeps the server. With no
// current channel it only clears the current id and returns 0.
int32_t VRXCommunicate::LobbyCloseCommChannel()
{
    VRXChannelListObject& list = mLobbyInfo.ChannelObject;
    const int32_t current = list.GetCurrentCommId();
    if (current > 0) {
        mLobbyInfo.closingCommId.store(current);
        const int32_t r = Sys::CloseCommChannel(mLobbyInfo.serverId.load(), static_cast<uint32_t>(current));
        if (r < 0) {
            mLobbyInfo.closingCommId.store(-1);
            SetLastVRXError(r);
            list.SetCurrentCommId(-6);
            return r;
        }
    }
    list.SetCurrentCommId(-6);
    return 0;
}

// Reads a user's record from the lobby server. Results 0 and user-not-found pass through; every
// other result becomes a subsystem failure.
int32_t VRXCommunicate::GetLobbyUserInformation(uint32_t userId, UserRecord* record)
{
    if (!record)
        return VRX_PARAMETER_2_INVALID;
    const int32_t r = Sys::GetUserData(mLobbyInfo.serverId.load(), userId, record);
    if (r == 0 || r == VRX_USER_NOT_FOUND)
        return r;
    return VRX_SUBSYSTEM_FAILURE;
}

// Replaces the user data of the own record. The record is read from the server, its user data is
// overwritten from the caller's buffer, which must hold sizeof record.userData bytes, and it is
// written back. A failed read returns its error and writes nothing.
int32_t VRXCommunicate::SetLobbyUserInformation(const void* userData64)
{
    if (!userData64)
        return VRX_PARAMETER_1_INVALID;
    const int32_t id = mLobbyInfo.serverId.load();
    UserRecord record{};
    const int32_t r = Sys::GetMyUserData(id, &record);
    if (r != 0)
        return r;
    std::memcpy(record.userData, userData64, sizeof record.userData);
    return Sys::SetMyUserData(id, &record);
}

// The count read at connect, adjusted since then by the lobby's join and leave events.
int32_t VRXCommunicate::GetLobbyUserCount() const { return mLobbyInfo.UserObject.ServerUserCount.load(); }
