// What the lobby client does with each event and chat line of the lobby server. Both
// callbacks run on the system library's delivery thread (SERVER_DISCONNECTED on the
// thread that found the loss); every record is the system library's and is read within
// its length.
#include <cstring>

#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ChatText.h"
#include "VRXClient2/RecordWords.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"
#include "platform/Clock.h"

namespace {

// Lobby event opcodes. They are compared after LobbyCallback keeps only the low 16 bits of the
// system library's opcode. A masked value outside this list reaches the default branch and is only
// logged.
enum : uint32_t {
    kStartGame = 0x108,
    kForceLogoff = 0x201,
    kUserLeft = 0x202,
    kUserJoined = 0x203,
    kUserInfo = 0x204,
    kClientCount = 0x206,
    kChannelClosed = 0x209,
    kServerInfo = 0x20D,
    kChannelCreated = 0x20E,
    kChannelDeleted = 0x20F,
    kReadyList = 0x210,
    kUserList = 0x211,
    kChannelUpdate = 0x219,
    kServerCrashed = 0x222,
    kServerDisconnected = 0x2A0,
    kMonitorMessage = 0x305,
    kRiffList = 0x401,
    kSystemError = 0xFFF,
};

// Level passed to ReportChat for a lobby chat opcode: the six types in the first case give 2, 0x85
// and 0x93 give 3, and any other type, say 0x81, gives 1. The room's table has no level 3.
int32_t chatLevel(uint16_t type)
{
    switch (type) {
    case 0x82: case 0x83: case 0x86: case 0x8D: case 0x8F: case 0x95:
        return 2;
    case 0x85: case 0x93:
        return 3;
    default:
        return 1;
    }
}

}  // namespace

// The system library calls this for each lobby event. SystemCallbackScope lasts for the whole
// call, and events for an object that is gone or closed are dropped before any member is touched.
// A raw opcode of 0x10202 reaches onLobbyEvent as 0x202, a user leaving.
void VRXCommunicate::LobbyCallback(uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* context)
{
    try {
        SystemCallbackScope scope;
        const auto object = CommunicateFromContext(context);
        if (!object || object->Closed())
            return;
        // A null record is passed with length 0, so every length check in onLobbyEvent fails for
        // it instead of reading through null.
        object->onLobbyEvent(static_cast<int32_t>(serverId), opcode & 0xFFFF, static_cast<const uint8_t*>(record), record ? length : 0);
    } catch (...) {
        // Nothing may reach the system library's thread.
    }
}

// Entry point for each lobby chat line, guarded like LobbyCallback. Any exception is swallowed for
// the same reason, and a null text arrives with length 0.
void VRXCommunicate::LobbyChatCallback(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                       const uint8_t* data, uint16_t length, void* context)
{
    try {
        SystemCallbackScope scope;
        const auto object = CommunicateFromContext(context);
        if (!object || object->Closed())
            return;
        object->onLobbyChat(static_cast<int32_t>(serverId), senderUserId, commId, opcode, data, data ? length : 0);
    } catch (...) {
    }
}

// Handles the loss of the lobby server, either from a forced log-off (forced) or from a crash or
// disconnect. It reports the loss, pauses a second on the calling thread, then tells the
// connection-status listener: 0 for a forced log-off and 1 otherwise.
void VRXCommunicate::lobbyServerGone(bool forced)
{
    // The system library no longer knows the server: its id must not be used again.
    if (forced) {
        // A forced log-off ends every server of the process.
        mRoomInfo.serverId.store(kRoomNotConnected);
        mRoomInfo.ChannelObject.SetServerId(kRoomNotConnected);
        mRoomInfo.UserObject.SetServerId(kRoomNotConnected);
    }
    // Resets the lobby's server ids in the shared info, the lists and both targets, so later calls
    // see the lobby as not connected.
    forgetLobbyServer();
    if (forced) {
        // Only a forced log-off points the chat and command targets at no lobby server; after a
        // crash or disconnect they keep whatever else they pointed at.
        mChatTarget.pointAtLobby(-6);
        mCommandTarget.pointAtLobby(-6);
    }

    std::string me;
    uint32_t myId;
    // The user's own name and id come from the lobby identity, since the notice is about this user
    // losing the lobby.
    identityOf(mLobbyInfo, me, myId);
    Report(mLobbyInfo.ChannelObject.GetCurrentName().c_str(), me.c_str(), myId, 0,
           forced ? "You have been logged out of the Lobby" : "The Lobby server went away.");
    // One second passes on the delivery thread between the notice and the status callback.
    platform::Sleep(1000);
    CallConnectionStatus(forced ? 0 : 1, 2);
}

void VRXCommunicate::onLobbyEvent(int32_t serverId, uint32_t opcode, const uint8_t* data, uint32_t length)
{
    // The lobby name is copied once, so every notice of this event names the same channel even if
    // a handler changes the current one.
    const std::string lobby = mLobbyInfo.ChannelObject.GetCurrentName();
    VRXChannelListObject& list = mLobbyInfo.ChannelObject;
    // Checks a record before it is read. It passes only when data is non-null and at least needed
    // bytes long; otherwise the event is logged and dropped, as with a 2-byte user-left record
    // where 4 are needed.
    const auto tooShort = [&](uint32_t needed) {
        if (data && length >= needed)
            return false;
        LogLine(-1, "Lobby event 0x%X dropped: %u bytes where %u are needed", opcode, length, needed);
        return true;
    };
    switch (opcode) {
    // These events carry nothing the lobby client uses.
    case kStartGame:
    case kReadyList:
    case kUserList:
    case kSystemError:
        return;
    case kForceLogoff:
        lobbyServerGone(true);
        return;
    case kUserLeft: {
        if (tooShort(4))
            return;
        // The user id is the record's first word; id 0 stands for no user and is ignored.
        const uint32_t id = wordAt(data, 0);
        if (id == 0)
            return;
        // The user has left, so no record can be looked up, and a name such as *Player 17* is
        // reported.
        const std::string name = FormatText("*Player %d*", static_cast<int32_t>(id));
        Report(lobby.c_str(), name.c_str(), id, 0, "User logged off.");
        // The server's user count starts from the count read at connect and then follows join and
        // leave events; it is not read again here.
        mLobbyInfo.UserObject.ServerUserCount.fetch_sub(1);
        return;
    }
    case kUserJoined: {
        if (tooShort(4))
            return;
        const uint32_t id = wordAt(data, 0);
        if (id == 0)
            return;
        UserRecord user{};
        std::string name;
        // The event's own server id: the first events may arrive before the connect has
        // returned the id.
        if (Sys::GetUserData(serverId, id, &user) == 0)
            name = TextWithin(user.userName, 31);
        else
            name = FormatText("*Player %d*", static_cast<int32_t>(id));
        Report(lobby.c_str(), name.c_str(), id, 0, "User logged on.");
        mLobbyInfo.UserObject.ServerUserCount.fetch_add(1);
        return;
    }
    case kUserInfo:
        // Only logs that the lobby channel is alive.
        LogLine(-2, "Alive in Lobby Comm Channel %s", lobby.c_str());
        return;
    case kClientCount: {
        // The record holds the comm id at offset 0 and the user count at offset 4, so 8 bytes are
        // needed.
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        const int32_t index = list.FindChannelByCommId(commId, 0);
        if (index < 0)
            return;
        // The count is stored narrowed to 16 bits.
        list.SetEntryUserCount(index, static_cast<int16_t>(wordAt(data, 4)));
        ChannelRecord record;
        // Only channels with a positive comm id are reported to the list listener. The local CTRL
        // channel added at connect has comm id 0, so it is updated silently.
        if (list.GetChannelRecord(&record, index) == 0 && commId > 0)
            list.CallChange(record, VRXC_UPDATE_ITEM);
        return;
    }
    case kChannelClosed: {
        if (tooShort(4))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        int32_t closing = commId;
        // A close this client asked for has its comm id in closingCommId. A match resets it to -1
        // and ends the event silently; any other close is reported as done by the server.
        if (mLobbyInfo.closingCommId.compare_exchange_strong(closing, -1))
            return;
        std::string me;
        uint32_t myId;
        identityOf(mLobbyInfo, me, myId);
        Report(lobby.c_str(), me.c_str(), myId, -1, "The Lobby server close a channel");
        return;
    }
    case kServerInfo: {
        LogLine(-3, "VRX_SERVER_INFO");
        if (tooShort(sizeof(ServerInfoRecord)))
            return;
        ServerInfoRecord info;
        // The record is copied into a local because the system library's record may be unaligned.
        // The address text is cut at the field's size when no NUL ends it.
        std::memcpy(&info, data, sizeof info);
        std::string address = TextWithin(info.address, sizeof info.address);
        {
            // The stored server info is written under mLock, because other threads read it.
            std::lock_guard guard(mLock);
            mLobbyInfo.info.wordA = -1;
            mLobbyInfo.info.wordB = static_cast<int32_t>(info.firstWord);
            mLobbyInfo.info.wordC = -1;
            CopyTextField(mLobbyInfo.info.address, sizeof mLobbyInfo.info.address, address.c_str());
            // Lobby info keeps only the first word and the port; wordA and wordC are set to -1.
            mLobbyInfo.info.port = info.words[0];
        }
        LogLine(-3, "Lobby Server Info Received %s.", address.c_str());
        // State 2 is stored after the info is written and the lock released, so the wait in
        // GetRoomServerInformationFromLobbyServer, which ends on 2, finds the info already in
        // place.
        mLobbyInfo.state.store(2);
        return;
    }
    case kChannelCreated: {
        if (tooShort(sizeof(ChannelCreatedRecord)))
            return;
        ChannelCreatedRecord created;
        std::memcpy(&created, data, sizeof created);
        const std::string name = TextWithin(created.channelName, 31);
        // A channel is added only with a positive comm id, a non-empty name, and a name not yet
        // listed; a second creation under the same name is dropped.
        if (static_cast<int32_t>(created.commId) <= 0 || name.empty() || list.FindChannel(name.c_str(), 0) >= 0)
            return;
        const int32_t index = list.AddChannel(&created);
        // A negative index from AddChannel means the record was refused, so nothing is reported.
        if (index < 0) {
            LogLine(-1, "Invalid Channel Created...");
            return;
        }
        ChannelRecord record;
        if (list.GetChannelRecordWithData(&record, index, created.channelData) == 0)
            list.CallChange(record, VRXC_ADD_ITEM);
        // A channel that is already the current one cannot have just been created, so this case is
        // only logged.
        if (list.GetCurrentCommId() == static_cast<int32_t>(created.commId)) {
            std::string me;
            uint32_t myId;
            identityOf(mLobbyInfo, me, myId);
            LogLine(-2, "NOT POSSIBLE: Lobby %s Created by %s", name.c_str(), me.c_str());
        } else {
            LogLine(-2, "Lobby Created %s", name.c_str());
        }
        return;
    }
    case kChannelDeleted: {
        if (!data)
            return;
        if (tooShort(4))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        const int32_t index = list.FindChannelByCommId(commId, 0);
        if (index < 0) {
            LogLine(-1, "Invalid Lobby in attempt to Deleted,,,");
            return;
        }
        ChannelRecord record;
        // The record is read before removal, so the listener is told what the removed entry held.
        if (list.GetChannelRecord(&record, index) != 0)
            return;
        list.CallChange(record, VRXC_REMOVE_ITEM);
        // By comm id: two channels may carry one name, and the deleted one is this id.
        list.RemoveChannelByCommId(commId);
        LogLine(-2, "Lobby %s Deleted", TextWithin(record.entry.name, 32).c_str());
        return;
    }
    case kChannelUpdate: {
        LogLine(-3, "Lobby: VRX_CHANNEL_UPDATE");
        if (tooShort(sizeof(ChannelRequest)))
            return;
        ChannelRequest request;
        std::memcpy(&request, data, sizeof request);
        // The listener receives the record built from the update before the list itself is
        // updated.
        const ChannelRecord record = VRXChannelListObject::RecordFromRequest(request);
        list.CallChange(record, VRXC_UPDATE_ITEM);
        list.UpdateChannel(&request);
        LogLine(-2, "Lobby %lu:%s Updated (CC=%d)", static_cast<unsigned long>(request.commId),
                TextWithin(request.channelName, 32).c_str(), request.secondShort);
        return;
    }
    case kServerCrashed:
        LogLine(-3, "VRX_SERVER_CRASHED");
        lobbyServerGone(false);
        return;
    case kServerDisconnected:
        lobbyServerGone(false);
        return;
    case kMonitorMessage:
        // Server notices are logged at level 4, unlike the other lobby log lines.
        LogLine(4, "NOTICE: %s", MonitorMessageText(data, length).c_str());
        return;
    case kRiffList:
        // The channel count is logged only when ProcessRiffList accepted the record.
        if (list.ProcessRiffList(data, length))
            LogLine(-3, "Lobby Riff list Received %d riffs.", list.GetChannelCount());
        return;
    default:
        LogLine(-3, "Unknown Lobby Callback Type: %lu", static_cast<unsigned long>(opcode));
        return;
    }
}

// Reports one lobby chat line under the current lobby name. The sender's name is looked up on the
// event's server, and *Player N* is used when the lookup fails.
void VRXCommunicate::onLobbyChat(int32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode, const uint8_t* data,
                                 uint16_t length)
{
    UserRecord sender{};
    std::string name;
    if (Sys::GetUserData(serverId, senderUserId, &sender) == 0)
        name = TextWithin(sender.userName, 31);
    else
        name = FormatText("*Player %d*", static_cast<int32_t>(senderUserId));
    // Number of id bytes that come before the text for this chat type. It is negative when they do
    // not fit in length, and the text is then empty.
    const int32_t skip = ChatIdBytesBefore(opcode, data, length);
    const std::string text = skip < 0 ? std::string() : TextWithin(data + skip, length - static_cast<uint32_t>(skip));
    const int32_t current = mLobbyInfo.ChannelObject.GetCurrentCommId();
    // Comm id 0 is accepted as the current channel. A chat of another channel is logged with its
    // text and dropped; this check comes before the fit check, so such a line is logged even when
    // its text is empty.
    if (commId != 0 && static_cast<int32_t>(commId) != current) {
        LogLine(-3, "Invalid Chat received from Lobby %d of VRXDLL type %d, message %s", static_cast<int32_t>(commId),
                opcode, text.c_str());
        return;
    }
    if (skip < 0) {
        LogLine(-1, "Lobby chat of type 0x%X dropped: its ids do not fit in %u bytes", opcode, length);
        return;
    }
    ReportChat(mLobbyInfo.ChannelObject.GetCurrentName().c_str(), name.c_str(), senderUserId, chatLevel(opcode), text);
}
