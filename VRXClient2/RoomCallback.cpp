// What the lobby client does with each event and chat line of the room server. Both
// callbacks run on the system library's delivery thread (SERVER_DISCONNECTED on the
// thread that found the loss); every record is the system library's and is read within
// its length. Events of a server other than the room server are dropped, except while it
// is being connected (its id is not known yet).
#include <atomic>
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

// Room event opcodes, compared after RoomCallback keeps the low 16 bits. A value outside this list
// is only logged.
enum : uint32_t {
    kStartGame = 0x108,
    kReadyForGame = 0x109,
    kForceLogoff = 0x201,
    kUserLeft = 0x202,
    kUserJoined = 0x203,
    kUserInfo = 0x204,
    kClientCount = 0x206,
    kUserLeftChannel = 0x208,
    kChannelClosed = 0x209,
    kUserJoinedChannel = 0x20C,
    kServerInfo = 0x20D,
    kChannelCreated = 0x20E,
    kChannelDeleted = 0x20F,
    kReadyList = 0x210,
    kUserList = 0x211,
    kChannelDenied = 0x213,
    kChannelGranted = 0x214,
    kChannelUpdate = 0x219,
    kForceLeaveChannel = 0x21A,
    kGameServerStarted = 0x21C,
    kGameServerTerminated = 0x21D,
    kServerCrashed = 0x222,
    kGameServerStateChange = 0x224,
    kSlotUpdate = 0x225,
    kSlotList = 0x226,
    kChannelMaster = 0x227,
    kServerDisconnected = 0x2A0,
    kMonitorMessage = 0x305,
    kRiffList = 0x401,
    kSystemError = 0xFFF,
};

// Text logged when an update of the current room or a room entry is hidden from the listener.
constexpr char kHideUpdate[] = "RoomCallback->VRX_CHANNEL_UPDATE->Hiding Lobby Room";

// Runs of RoomCallback in progress, only for the two nesting log lines.
std::atomic<int32_t> g_roomNesting{0};

// Level passed to ReportChat: the six listed chat types give 2 and any other gives 1. Unlike the
// lobby table, there is no level 3.
int32_t roomChatLevel(uint16_t type)
{
    switch (type) {
    case 0x82: case 0x83: case 0x86: case 0x8D: case 0x8F: case 0x95:
        return 2;
    default:
        return 1;
    }
}

}  // namespace

// Entry point for each room event, guarded like the lobby's: events for a gone or closed object
// are dropped, the opcode is cut to 16 bits, and a null record gets length 0. The room-server
// check is left to onRoomEvent, which logs what it drops.
void VRXCommunicate::RoomCallback(uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* context)
{
    try {
        SystemCallbackScope scope;
        const auto object = CommunicateFromContext(context);
        if (!object || object->Closed())
            return;
        object->onRoomEvent(serverId, opcode & 0xFFFF, static_cast<const uint8_t*>(record), record ? length : 0);
    } catch (...) {
        // Nothing may reach the system library's thread.
    }
}

// Entry point for room chat. Unlike events, chat from a server other than the room server is
// dropped here without a log line.
void VRXCommunicate::RoomChatCallback(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                      const uint8_t* data, uint16_t length, void* context)
{
    try {
        SystemCallbackScope scope;
        const auto object = CommunicateFromContext(context);
        if (!object || object->Closed())
            return;
        if (!object->isRoomServer(serverId))
            return;
        object->onRoomChat(serverId, senderUserId, commId, opcode, data, data ? length : 0);
    } catch (...) {
    }
}

// True for every server while the room is being connected, since its id is not yet known.
// Otherwise true only for the stored room id, and never while that id is negative: with -1 stored,
// server 0xFFFFFFFF is still refused.
bool VRXCommunicate::isRoomServer(uint32_t serverId) const
{
    if (mRoomConnecting.load())
        return true;
    const int32_t room = mRoomInfo.serverId.load();
    return room >= 0 && static_cast<uint32_t>(room) == serverId;
}

// Name of a room user, tried in order: the system library's record on the room server, the room's
// own user list, then *Player N*.
std::string VRXCommunicate::roomUserName(uint32_t userId) const
{
    UserRecord user{};
    if (Sys::GetUserData(mRoomInfo.serverId.load(), userId, &user) == 0)
        return TextWithin(user.userName, 31);
    char name[32] = {};
    if (mRoomInfo.UserObject.GetUserName(userId, name) == 0 && name[0])
        return TextWithin(name, 31);
    return FormatText("*Player %d*", static_cast<int32_t>(userId));
}

// Notice in the current room under the given user.
void VRXCommunicate::roomNotice(const std::string& userName, uint32_t userId, const char* text)
{
    Report(mRoomInfo.ChannelObject.GetCurrentName().c_str(), userName.c_str(), userId, 0, text);
}

// Notice that the room was lost. It uses the lobby's channel name and the lobby identity instead
// of the room's.
void VRXCommunicate::lostRoomNotice(const char* text)
{
    std::string me;
    uint32_t myId;
    identityOf(mLobbyInfo, me, myId);
    Report(mLobbyInfo.ChannelObject.GetCurrentName().c_str(), me.c_str(), myId, 0, text);
}

// Passes a room entry to the list listener, except in lobby mode 2, where an entry named exactly
// LOBBY is hidden and only hidingText is logged.
void VRXCommunicate::notifyRoom(const ChannelRecord& record, int32_t change, const char* hidingText) const
{
    if (LobbyMode() == 2 && TextWithin(record.entry.name, sizeof record.entry.name) == "LOBBY") {
        LogLine(-3, "%s", hidingText);
        return;
    }
    mRoomInfo.ChannelObject.CallChange(record, change);
}

// Reads the entry at index and notifies it. A negative index or a failed read notifies nothing.
void VRXCommunicate::notifyRoomEntry(int32_t index, int32_t change, const char* hidingText) const
{
    ChannelRecord record;
    if (index >= 0 && mRoomInfo.ChannelObject.GetChannelRecord(&record, index) == 0)
        notifyRoom(record, change, hidingText);
}

// Reports the current room again with its slot word. Under mLock the slot list drops the room that
// was left and gives the head word for this comm id, which goes into the record before the
// listener sees it.
void VRXCommunicate::notifyCurrentRoomWithSlots()
{
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t index = list.FindChannelByCommId(list.GetCurrentCommId(), 0);
    ChannelRecord record;
    if (index < 0 || list.GetChannelRecord(&record, index) != 0)
        return;
    bool dropped;
    {
        std::lock_guard guard(mLock);
        dropped = mSlotList.DropLeft();
        record.entry.reserved316 = mSlotList.HeadWordFor(static_cast<int32_t>(record.entry.commId));
    }
    if (dropped)
        LogLine(-3, "Slot list of the room left cleared");
    notifyRoom(record, VRXC_UPDATE_ITEM, kHideUpdate);
}

// Stores a game server state on the channel's entry: 1 for started, 0 for terminated, or the
// record's byte on a state change. Unknown channels are ignored, and only positive comm ids are
// reported.
void VRXCommunicate::setGameServerState(uint32_t commId, uint8_t state, const char* hidingText)
{
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t index = list.FindChannelByCommId(static_cast<int32_t>(commId), 0);
    if (index < 0)
        return;
    list.SetEntryGameServerState(index, state);
    if (static_cast<int32_t>(commId) > 0)
        notifyRoomEntry(index, VRXC_UPDATE_ITEM, hidingText);
}

// Runs on the delivery thread when the room server crashed or disconnected, with the same steps
// for both: a notice, a one-second pause, the status callback with 1 and 1, then the disconnect
// from the room server.
void VRXCommunicate::roomServerGone(bool crashed)
{
    (void)crashed;
    lostRoomNotice("The Room server went away!");
    platform::Sleep(1000);
    CallConnectionStatus(1, 1);
    DisconnectFromRoomServer();
}

// Drops events of other servers, then runs the handler with a time stamp taken once, so every log
// line of the event carries the same time.
void VRXCommunicate::onRoomEvent(uint32_t serverId, uint32_t opcode, const uint8_t* data, uint32_t length)
{
    if (!isRoomServer(serverId)) {
        LogLine(-1, "Room event 0x%X of server %u dropped: it is not the room server", opcode, serverId);
        return;
    }
    const std::string stamp = LocalTimeText();
    // The count covers runs on any thread. A nonzero count on entry means another run is in
    // progress, which is only logged.
    if (g_roomNesting.load() != 0)
        LogLine(-3, "####RE-ENTRANT CALLBACK");
    g_roomNesting.fetch_add(1);
    handleRoomEvent(opcode, data, length, stamp);
    // fetch_sub returns the count before the decrement: a value of 2 means one run is still in
    // progress, which is logged.
    if (g_roomNesting.fetch_sub(1) - 1 != 0)
        LogLine(-3, "####LEFT A NESTED CALLBACK");
}

// Handles one room event. As in the lobby, each record is checked with tooShort before any field
// is read, and struct records are copied into locals before use.
void VRXCommunicate::handleRoomEvent(uint32_t opcode, const uint8_t* data, uint32_t length, const std::string& stamp)
{
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const char* when = stamp.c_str();
    const auto tooShort = [&](uint32_t needed) {
        if (data && length >= needed)
            return false;
        LogLine(-1, "Room event 0x%X dropped: %u bytes where %u are needed", opcode, length, needed);
        return true;
    };
    switch (opcode) {
    case kStartGame:
        LogLine(-3, "%s,VRX_START_GAME", when);
        // With auto-launch at 1, the game is launched from this thread. Any other value leaves the
        // start to the game's callback.
        if (mAutoLaunch.load() == 1) {
            LogLine(-3, "Launching Game...");
            LaunchRoomGame();
        } else {
            LogLine(-3, "Manual Start Game...");
            CallStartGameCallback();
        }
        return;
    case kReadyForGame: {
        LogLine(-3, "%s,VRX_READY_FOR_GAME", when);
        if (tooShort(sizeof(ReadyRecord)))
            return;
        ReadyRecord record;
        std::memcpy(&record, data, sizeof record);
        // Ready records with user id 0, or for a room other than the ready list's, are dropped.
        if (record.userId == 0 || static_cast<int32_t>(record.commId) != mReadyList.CommId())
            return;
        const std::string name = roomUserName(record.userId);
        mReadyList.ChangeUserReadyForGame(record);
        // A master flag also makes this user the tracked room master.
        if (record.master) {
            mRoomMaster.store(record.userId);
            LogLine(-3, "User %d:%s is the new master for the channel", record.userId, name.c_str());
        }
        LogLine(-3, record.ready ? "User %d:%s is Ready to play" : "User %d:%s is Not ready to play", record.userId,
                name.c_str());
        return;
    }
    case kForceLogoff: {
        LogLine(-3, "%s,FORCE LOGOFF", when);
        // The system library has logged off every server of the process.
        markRoomNotConnected();
        // The lobby's ids are cleared as well, and the chat and command targets are pointed at no
        // lobby server.
        mLobbyInfo.serverId.store(kLobbyNotConnected);
        mLobbyInfo.ChannelObject.SetServerId(kLobbyNotConnected);
        mLobbyInfo.UserObject.SetServerId(kLobbyNotConnected);
        mChatTarget.pointAtLobby(-6);
        mCommandTarget.pointAtLobby(-6);
        // No room is current afterwards. The status callback gets 0 and 2, as for a forced lobby
        // log-off.
        setNoRoom();
        lostRoomNotice("You have been logged out of the Room");
        platform::Sleep(1000);
        CallConnectionStatus(0, 2);
        return;
    }
    case kUserLeft: {
        LogLine(-3, "%s,VRX_USER_LEFT", when);
        if (tooShort(4))
            return;
        const uint32_t id = wordAt(data, 0);
        // The user has left the server, so only *Player N* is reported. The user is removed from
        // the room's list, and the server count drops by one.
        roomNotice(FormatText("*Player %lu*", static_cast<unsigned long>(id)), id, "User left the lobby.");
        UserRecord gone{};
        gone.userId = id;
        mRoomInfo.UserObject.RemoveChannelUser(&gone);
        mRoomInfo.UserObject.ServerUserCount.fetch_sub(1);
        return;
    }
    case kUserJoined: {
        LogLine(-3, "%s,VRX_USER_JOINED", when);
        if (tooShort(4))
            return;
        const uint32_t id = wordAt(data, 0);
        UserRecord user{};
        // The name comes from the room server's record, else *Player N*. The user is only counted
        // here; the room's list gains users through USER_JOINED_CHANNEL.
        const std::string name = Sys::GetUserData(mRoomInfo.serverId.load(), id, &user) == 0
                                     ? TextWithin(user.userName, 31)
                                     : FormatText("*Player %lu*", static_cast<unsigned long>(id));
        roomNotice(name, id, "User joined the lobby.");
        mRoomInfo.UserObject.ServerUserCount.fetch_add(1);
        return;
    }
    case kUserInfo: {
        LogLine(-3, "%s,VRX_USER_INFO", when);
        if (tooShort(sizeof(UserRecord)))
            return;
        UserRecord user;
        std::memcpy(&user, data, sizeof user);
        // The record replaces the room list's entry for that user.
        mRoomInfo.UserObject.UpdateChannelUser(&user);
        LogLine(-3, "Update in Comm Channel %s for user %d:%s", list.GetCurrentName().c_str(), user.userId,
                TextWithin(user.userName, 31).c_str());
        return;
    }
    case kClientCount: {
        LogLine(-3, "%s,VRX_CLIENT_COUNT", when);
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        // The record holds the comm id, then the user count. Every count is logged, even for an
        // unknown channel.
        const int32_t count = static_cast<int32_t>(wordAt(data, 4));
        const int32_t index = list.FindChannelByCommId(commId, 0);
        LogLine(-3,
                "RoomCallback - VRX_CLIENT_COUNT->mRoomInfo.ChannelObject.FindChannelRiff, CommID %08x now has %d "
                "users, ",
                commId, count);
        if (index < 0)
            return;
        list.SetEntryUserCount(index, static_cast<int16_t>(count));
        // Only positive comm ids are reported.
        if (commId > 0)
            notifyRoomEntry(index, VRXC_UPDATE_ITEM, "RoomCallback->VRX_CLIENT_COUNT->Hiding Lobby Room");
        return;
    }
    case kUserLeftChannel: {
        LogLine(-3, "%s,VRX_USER_LEFT_CHANNEL", when);
        if (tooShort(8))
            return;
        const uint32_t id = wordAt(data, 0);
        const int32_t commId = static_cast<int32_t>(wordAt(data, 4));
        // Only leaves from the current room with a nonzero user id and comm id are handled.
        if (id == 0 || commId == 0 || commId != list.GetCurrentCommId())
            return;
        roomNotice(roomUserName(id), id, "User left the room.");
        UserRecord gone{};
        gone.userId = id;
        mRoomInfo.UserObject.RemoveChannelUser(&gone);
        return;
    }
    case kChannelClosed: {
        LogLine(-3, "%s,VRX_CHANNEL_CLOSED", when);
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        int32_t closing = commId;
        // As in the lobby, a match with closingCommId is this client's own close and resets it to
        // -1. Other closes are logged with the error word at offset 4.
        if (mRoomInfo.closingCommId.compare_exchange_strong(closing, -1))
            LogLine(-3, "RoomCloseCommChannel complete for Channel %d", commId);
        else
            LogLine(-3, "The Room server closed a channel: %lu error %d", static_cast<unsigned long>(commId),
                    static_cast<int32_t>(wordAt(data, 4)));
        return;
    }
    case kUserJoinedChannel: {
        LogLine(-3, "%s,VRX_USER_JOINED_CHANNEL", when);
        if (tooShort(8))
            return;
        const uint32_t id = wordAt(data, 0);
        const int32_t commId = static_cast<int32_t>(wordAt(data, 4));
        if (id == 0 || commId == 0 || commId != list.GetCurrentCommId())
            return;
        UserRecord user{};
        // When the server has no record, a record holding the id and a *Player N* name is added
        // instead.
        if (Sys::GetUserData(mRoomInfo.serverId.load(), id, &user) != 0) {
            user = UserRecord{};
            user.userId = id;
            CopyTextField(user.userName, sizeof user.userName, FormatText("*Player %d*", id).c_str());
        }
        mRoomInfo.UserObject.AddChannelUser(&user);
        roomNotice(TextWithin(user.userName, 31), id, "User joined the room.");
        return;
    }
    case kServerInfo: {
        LogLine(-3, "%s,VRX_SERVER_INFO", when);
        // A missing or short record sets state 4 instead of storing the info, the same state as
        // when no computers are available.
        if (!data || length < sizeof(ServerInfoRecord)) {
            mRoomInfo.state.store(4);
            return;
        }
        ServerInfoRecord info;
        std::memcpy(&info, data, sizeof info);
        const std::string address = TextWithin(info.address, sizeof info.address);
        {
            std::lock_guard guard(mLock);
            // Room info keeps the first word and words 1 and 2 as its three words, and word 0 as
            // the port.
            mRoomInfo.info.wordA = static_cast<int32_t>(info.firstWord);
            mRoomInfo.info.wordB = static_cast<int32_t>(info.words[1]);
            mRoomInfo.info.wordC = static_cast<int32_t>(info.words[2]);
            CopyTextField(mRoomInfo.info.address, sizeof mRoomInfo.info.address, address.c_str());
            mRoomInfo.info.port = info.words[0];
        }
        LogLine(-3, "Server Info Received.  Server is at IP %s, port %d", address.c_str(),
                static_cast<int32_t>(info.words[0]));
        // Only the change from state 0 to 2 calls the start-game callback. An info that arrives at
        // state 2, 3 or 4 only stores the info.
        if (mRoomInfo.state.exchange(2) == 0)
            CallStartGameCallback();
        return;
    }
    case kChannelCreated: {
        LogLine(-3, "%s,VRX_CHANNEL_CREATED", when);
        if (tooShort(sizeof(ChannelCreatedRecord)))
            return;
        ChannelCreatedRecord created;
        std::memcpy(&created, data, sizeof created);
        const std::string name = TextWithin(created.channelName, 31);
        // Same acceptance rule as the lobby: a positive comm id and a non-empty name that is not
        // yet listed.
        if (static_cast<int32_t>(created.commId) <= 0 || name.empty() || list.FindChannel(name.c_str(), 0) >= 0)
            return;
        const int32_t index = list.AddChannel(&created);
        if (index < 0)
            return;
        ChannelRecord record;
        if (list.GetChannelRecordWithData(&record, index, created.channelData) == 0)
            notifyRoom(record, VRXC_ADD_ITEM, "RoomCallback->VRX_CHANNEL_CREATED->Hiding Lobby Room");
        // The first 20 bytes of channel data appear in the log lines.
        const std::string data20 = TextWithin(created.channelData, 20);
        if (static_cast<int32_t>(created.commId) == list.GetCurrentCommId()) {
            std::string me;
            uint32_t myId;
            identityOf(mRoomInfo, me, myId);
            LogLine(-3, "Room %lu:%s Created by %lu:%s (CD=%s...)", static_cast<unsigned long>(created.commId),
                    name.c_str(), static_cast<unsigned long>(myId), me.c_str(), data20.c_str());
        } else {
            LogLine(-3, "Room Created %lu:%s (CD=%s...)", static_cast<unsigned long>(created.commId), name.c_str(),
                    data20.c_str());
        }
        return;
    }
    case kChannelDeleted: {
        LogLine(-3, "%s,VRX_CHANNEL_DELETED", when);
        if (tooShort(4))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        const int32_t index = list.FindChannelByCommId(commId, 0);
        if (index < 0)
            return;
        // The name is read before removal, for the log line.
        const std::string name = list.GetEntryName(index);
        notifyRoomEntry(index, VRXC_REMOVE_ITEM, "RoomCallback->VRX_CHANNEL_DELETED->Hiding Lobby Room");
        list.RemoveChannelByCommId(commId);
        LogLine(-3, "Room %lu:%s Deleted", static_cast<unsigned long>(commId), name.c_str());
        return;
    }
    case kReadyList: {
        LogLine(-3, "%s,VRX_READY_LIST", when);
        uint32_t ready = 0, master = 0;
        // ProcessReadyList fills ready (the number of players ready) and master. A refused list is
        // logged and dropped.
        if (!mReadyList.ProcessReadyList(data, length, ready, master)) {
            LogLine(-1, "Ready list dropped: not of room %d, or %u bytes hold no count", mReadyList.CommId(), length);
            return;
        }
        // Master 0 is logged as *Player 0*.
        const std::string name = master ? roomUserName(master) : FormatText("*Player %d*", 0);
        LogLine(-3, "Ready List Received for %d players, %d players ready, master UserID: %lu UserNane: %s.",
                static_cast<int32_t>(mReadyList.Records().size()), static_cast<int32_t>(ready),
                static_cast<unsigned long>(master), name.c_str());
        return;
    }
    case kUserList: {
        LogLine(-3, "%s,VRX_USER_LIST", when);
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        // Only the list of the channel that the room's user list follows is taken.
        if (commId != mRoomInfo.UserObject.CommId()) {
            LogLine(-1, "User list of channel %d dropped: the room's list is of channel %d", commId,
                    mRoomInfo.UserObject.CommId());
            return;
        }
        // The master is cleared before the list is processed and set again by setRoomChannelMaster
        // from the list's master flag, if any. A refused list leaves no master.
        mRoomMaster.store(0);
        if (mRoomInfo.UserObject.ProcessNewUserList(data, length))
            setRoomChannelMaster(data, length);
        return;
    }
    case kChannelDenied:
        LogLine(-3, "%s,VRX_CHANNEL_DENIED", when);
        return;
    case kChannelGranted:
        LogLine(-3, "%s,VRX_CHANNEL_GRANTED", when);
        return;
    case kChannelUpdate: {
        LogLine(-3, "%s,VRX_CHANNEL_UPDATE", when);
        if (tooShort(sizeof(ChannelRequest)))
            return;
        // A copy: the system library's record stays as it delivered it.
        ChannelRequest update;
        std::memcpy(&update, data, sizeof update);
        const int32_t commId = static_cast<int32_t>(update.commId);
        const int32_t index = list.FindChannelByCommId(commId, 0);
        uint32_t master = 0;
        // Master for the update: the tracked master for the current room, the stored master of the
        // entry for another listed room, and 0 for an unlisted one.
        if (commId == list.GetCurrentCommId()) {
            master = mRoomMaster.load();
        } else if (index >= 0) {
            ChannelRecord held;
            if (list.GetChannelRecord(&held, index) == 0)
                master = held.entry.masterUserId;
        }
        const uint32_t zero = 0;
        // The copy's words at byte offsets 324 and 328 get 0 and the master before the record is
        // built, and the record's own fields are set to the same values afterwards.
        std::memcpy(reinterpret_cast<uint8_t*>(&update) + 324, &zero, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&update) + 328, &master, 4);
        ChannelRecord record = VRXChannelListObject::RecordFromRequest(update);
        record.entry.masterUserId = master;
        record.entry.fourthValue = 0;
        bool dropped;
        {
            // The slot word is filled as in notifyCurrentRoomWithSlots.
            std::lock_guard guard(mLock);
            dropped = mSlotList.DropLeft();
            record.entry.reserved316 = mSlotList.HeadWordFor(commId);
        }
        if (dropped)
            LogLine(-3, "Slot list of the room left cleared");
        // The listener sees the update's values while the list still holds the old entry; the list
        // changes only on the next line.
        notifyRoom(record, VRXC_UPDATE_ITEM, kHideUpdate);
        list.UpdateChannel(&update);
        LogLine(-3, "Room %lu:%s Updated (CD=%s...)", static_cast<unsigned long>(update.commId),
                TextWithin(update.channelName, 32).c_str(), TextWithin(update.channelData, 20).c_str());
        return;
    }
    case kForceLeaveChannel: {
        LogLine(-3, "%s,VRX_FORCE_LEAVE_CHANNEL", when);
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        const uint32_t booter = wordAt(data, 4);
        // Only a boot from the current room is taken. The booting user's id appears in the notice.
        if (commId == 0 || commId != list.GetCurrentCommId())
            return;
        std::string me;
        uint32_t myId;
        identityOf(mRoomInfo, me, myId);
        roomNotice(me, myId, FormatText("User %d booted you from the room.", static_cast<int32_t>(booter)).c_str());
        CallConnectionStatus(2, 0);
        UserRecord own{};
        own.userId = myId;
        mRoomInfo.UserObject.RemoveChannelUser(&own);
        // The system library closed the channel; the user stands in no room until the
        // game asks for "LOBBY" again (ConnectToRoomLobby).
        setNoRoom();
        return;
    }
    case kGameServerStarted:
        LogLine(-3, "%s,VRX_GAME_SERVER_STARTED", when);
        if (!tooShort(4))
            setGameServerState(wordAt(data, 0), 1, "RoomCallback->VRX_GAME_SERVER_STARTED->Hiding Lobby Room");
        return;
    case kGameServerTerminated:
        LogLine(-3, "VRX_GAME_SERVER_TERMINATED");
        if (!tooShort(4))
            setGameServerState(wordAt(data, 0), 0, "RoomCallback->VRX_GAME_SERVER_TERMINATED->Hiding Lobby Room");
        return;
    case kServerCrashed:
        LogLine(-3, "%s,VRX_SERVER_CRASHED", when);
        roomServerGone(true);
        return;
    case kGameServerStateChange:
        LogLine(-3, "%s,VRX_GAME_SERVER_STATE_CHANGE", when);
        // The record holds the comm id word and the state byte at offset 8, so 9 bytes are needed.
        if (!tooShort(9))
            setGameServerState(wordAt(data, 0), data[8],
                               "RoomCallback->VRX_GAME_SERVER_STATE_CHANGE->Hiding Lobby Room");
        return;
    case kSlotUpdate:
        LogLine(-3, "%s,VRX_SLOT_UPDATE", when);
        // onSlotUpdate needs a whole slot record, while onSlotList needs only its first word.
        if (!tooShort(sizeof(SlotRecord)))
            onSlotUpdate(data, when);
        return;
    case kSlotList:
        LogLine(-3, "%s,VRX_SLOT_LIST", when);
        if (!tooShort(4))
            onSlotList(data, length, when);
        return;
    case kChannelMaster: {
        LogLine(-3, "%s,VRX_CHANNEL_MASTER", when);
        if (tooShort(8))
            return;
        const int32_t commId = static_cast<int32_t>(wordAt(data, 0));
        const uint32_t master = wordAt(data, 4);
        // Non-positive comm ids and unlisted channels are ignored. The entry's master changes for
        // any listed room, but the tracked master changes only for the current room.
        if (commId <= 0)
            return;
        const int32_t index = list.FindChannelByCommId(commId, 0);
        if (index < 0)
            return;
        list.SetEntryMaster(master, index);
        if (commId == list.GetCurrentCommId())
            mRoomMaster.store(master);
        notifyRoomEntry(index, VRXC_UPDATE_ITEM, kHideUpdate);
        return;
    }
    case kServerDisconnected:
        LogLine(-3, "%s,VRX_SERVER_DISCONNECTED", when);
        roomServerGone(false);
        return;
    case kMonitorMessage:
        LogLine(-3, "%s,VRX_MONITOR_MESSAGE", when);
        LogLine(-3, "NOTICE: %s", MonitorMessageText(data, length).c_str());
        return;
    case kRiffList:
        LogLine(-3, "%s,VRX_RIFF_LIST", when);
        if (list.ProcessRiffList(data, length))
            LogLine(-3, "Riff list Received with %d riffs.", list.GetChannelCount());
        return;
    case kSystemError: {
        LogLine(-3, "%s,VRX_SYSTEM_ERROR", when);
        if (tooShort(8))
            return;
        // The status is the record's second word. Not enough players gives state 3; no computers
        // gives state 4 and a refused answer; a status equal to kAnswerRefused gives a refused
        // answer; any other status changes nothing.
        const int32_t status = static_cast<int32_t>(wordAt(data, 4));
        if (status == VRX_NOT_ENOUGH_PLAYERS) {
            mRoomInfo.state.store(3);
        } else if (status == VRX_NO_COMPUTERS_AVAILABLE) {
            mRoomInfo.state.store(4);
            mReadyList.Answer.store(VRXReadyListObject::kAnswerRefused);
        } else if (status == VRXReadyListObject::kAnswerRefused) {
            mReadyList.Answer.store(VRXReadyListObject::kAnswerRefused);
        }
        return;
    }
    default:
        LogLine(-3, "Unknown Room Callback Type: %lu", static_cast<unsigned long>(opcode));
        return;
    }
}

// Takes the channel master from a user list that ProcessNewUserList accepted; its length is at
// least 8 from the check in kUserList. Records follow an 8-byte head of comm id and count, and
// only as many as fit are read: a length of 8 plus two records plus 10 bytes gives 2, whatever the
// count says.
void VRXCommunicate::setRoomChannelMaster(const uint8_t* data, uint32_t length)
{
    const uint32_t commId = wordAt(data, 0);
    const uint32_t count = wordAt(data, 4);
    const uint32_t fits = (length - 8) / sizeof(UserRecord);
    for (uint16_t i = 0; i < count && i < fits; ++i) {
        UserRecord user;
        std::memcpy(&user, data + 8 + static_cast<std::size_t>(i) * sizeof(UserRecord), sizeof user);
        uint32_t masterWord;
        // A user is master when the first 4 bytes of its reserved field read 1. Each match sets
        // the tracked master, so the last match in the list wins.
        std::memcpy(&masterWord, user.reserved, sizeof masterWord);
        if (masterWord != 1)
            continue;
        LogLine(-3, "SetRoomChannelMaster: Setting channel owner to %s", TextWithin(user.userName, 31).c_str());
        mRoomMaster.store(user.userId);
        const int32_t index = mRoomInfo.ChannelObject.FindChannelByCommId(static_cast<int32_t>(commId), 0);
        // An unlisted channel still takes the tracked master, but no entry is updated or reported.
        if (index < 0)
            continue;
        mRoomInfo.ChannelObject.SetEntryMaster(user.userId, index);
        notifyRoomEntry(index, VRXC_UPDATE_ITEM, kHideUpdate);
    }
}

// Works like onLobbyChat but on the room's channel and levels. The name is looked up on the
// event's server, comm id 0 counts as the current room, and chat for another comm id is logged and
// dropped before the fit check.
void VRXCommunicate::onRoomChat(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                const uint8_t* data, uint16_t length)
{
    UserRecord sender{};
    const std::string name = Sys::GetUserData(static_cast<int32_t>(serverId), senderUserId, &sender) == 0
                                 ? TextWithin(sender.userName, 31)
                                 : FormatText("*Player %d*", static_cast<int32_t>(senderUserId));
    const int32_t skip = ChatIdBytesBefore(opcode, data, length);
    const std::string text = skip < 0 ? std::string() : TextWithin(data + skip, length - static_cast<uint32_t>(skip));
    const int32_t current = mRoomInfo.ChannelObject.GetCurrentCommId();
    if (commId != 0 && static_cast<int32_t>(commId) != current) {
        LogLine(-3, "Invalid Chat received from Room %d of VRXDLL type %d, message %s", static_cast<int32_t>(commId),
                opcode, text.c_str());
        return;
    }
    if (skip < 0) {
        LogLine(-1, "Room chat of type 0x%X dropped: its ids do not fit in %u bytes", opcode, length);
        return;
    }
    ReportChat(mRoomInfo.ChannelObject.GetCurrentName().c_str(), name.c_str(), senderUserId, roomChatLevel(opcode),
               text);
}
