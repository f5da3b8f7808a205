// Moving between the room server's rooms: entering a listed room, creating one, going
// back to "LOBBY" or out of every room, and changing a room's data. Every change closes
// the current room before it opens the next one, and a failed change falls back to
// "LOBBY".
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

// Passed as the protocol argument to every AddCommChannelAtSlot call in this file, and stored as
// the protocol in a created room's record.
constexpr uint32_t kTcpProtocol = 33;

// A null name counts as not the lobby, and the match is exact and case-sensitive, so "Lobby" is
// treated as an ordinary room.
bool isLobbyName(const char* name) { return name && std::strcmp(name, "LOBBY") == 0; }

}  // namespace

RoomDescription LobbyRoomDescription();

// Retargets the user list, the ready list and the chat and command targets at the room on
// serverId, so that later requests go to the new room; callers use it only after the room was
// added.
void VRXCommunicate::pointRoomAt(int32_t serverId, int32_t commId)
{
    mRoomInfo.UserObject.SetUserListTarget(serverId, commId);
    mReadyList.SetReadyListTarget(serverId, commId);
    for (ServerTarget* target : {&mChatTarget, &mCommandTarget}) {
        target->roomServerId.store(serverId);
        target->roomCommId.store(commId);
    }
}

void VRXCommunicate::moveSlotsTo(int32_t commId)
{
    std::lock_guard guard(mLock);
    mSlotList.MoveTo(commId);
}

// Marks that there is no current room without touching the targets set by pointRoomAt; the slot
// list moves to VRX_NOT_CONNECTED under mLock and the name becomes "NONE".
void VRXCommunicate::setNoRoom()
{
    moveSlotsTo(VRX_NOT_CONNECTED);
    mRoomInfo.ChannelObject.SetCurrentCommId(VRX_NOT_CONNECTED);
    mRoomInfo.ChannelObject.SetCurrentName("NONE");
}

// Runs the user, ready and slot list requests in that order and stops at the first nonzero result.
// Any failure closes the room that was just entered, so the caller never stays in a room whose
// lists could not be fetched.
int32_t VRXCommunicate::askRoomLists()
{
    int32_t r = mRoomInfo.UserObject.RequestUserList();
    if (r == 0)
        r = GetReadyList();
    if (r == 0)
        r = UpdateRoomSlotList();
    if (r != 0) {
        RoomCloseCommChannel();
        setNoRoom();
    }
    return r;
}

int32_t VRXCommunicate::RoomCloseCommChannel()
{
    ClearLastVRXError();
    const int32_t id = mRoomInfo.serverId.load();
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t current = list.GetCurrentCommId();
    // With no room server, or with no current room (comm id below 1), there is nothing to close
    // and the call counts as a success.
    if (id < 0 || current < 1)
        return 0;
    LogLine(0, "Closing Room %d Riff %s", current, list.GetCurrentName().c_str());
    // closingCommId is set before the close call and reset to -1 only if that call fails, so it
    // keeps the closed id after a successful close.
    mRoomInfo.closingCommId.store(current);
    const int32_t r = Sys::CloseCommChannel(id, static_cast<uint32_t>(current));
    if (r < 0)
        mRoomInfo.closingCommId.store(-1);
    // The local state is cleared even when the server refuses the close, so a failed close still
    // leaves no current room.
    setNoRoom();
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

// Needs both the room and the lobby servers. The password must have a NUL within its first 8
// bytes, and the call is refused with VRX_TIME_OUT_EXCEEDED on the system library thread. Asking
// for the current room returns 0 and changes nothing.
int32_t VRXCommunicate::ChangeToRoomAtSlot(const char* name, const char* password, int32_t slot, int32_t slotWord)
{
    LogLine(0, "Request to enter room %s", name ? TextWithin(name, 32).c_str() : "(null)");
    if (mRoomInfo.serverId.load() < 0 || mLobbyInfo.serverId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    if (!password || FindNul(password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    const int32_t commId = mRoomInfo.ChannelObject.FindLobbyCommID(name, 0);
    if (commId < 0)
        return commId;
    const int32_t current = mRoomInfo.ChannelObject.GetCurrentCommId();
    if (commId == current)
        return 0;
    LogLine(0, "Changing from Room %d to Room %d", current, commId);
    const int32_t closed = RoomCloseCommChannel();
    if (closed != 0)
        return closed;
    const int32_t r = EnterRoom(name, password, slot, slotWord);
    LogLine(0, "Return when changing to Room %d was %d", commId, r);
    if (r == 0)
        return 0;
    // Falls back to the lobby after a failed entry. It skips this when the failed room was the
    // lobby itself, so a broken lobby is not tried again. The fallback's own result is dropped and
    // the caller gets the entry error.
    if (!isLobbyName(name))
        ConnectToRoomLobby();
    return r;
}

// Does not close the current room itself; both callers close it first.
int32_t VRXCommunicate::EnterRoom(const char* name, const char* password, int32_t slot, int32_t slotWord)
{
    ClearLastVRXError();
    const int32_t id = mRoomInfo.serverId.load();
    if (id < 0)
        return VRX_NOT_CONNECTED;
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    if (!password || FindNul(password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t index = list.FindChannel(name, 0);
    if (index < 0)
        return index;
    const int32_t commId = list.GetEntryCommId(index);
    if (commId < 0)
        return commId;
    // A listed entry whose comm id is 0 cannot be joined, so it fails as a room change and leaves
    // no current room.
    if (commId == 0) {
        setNoRoom();
        return VRX_ROOM_CHANGE_FAILED;
    }
    LogLine(0, "Entering Room %d Riff %s", commId, TextWithin(name, 32).c_str());
    ChannelRequest request{};
    CopyTextField(request.channelName, sizeof request.channelName, name);
    // Copies the password with its NUL, at most 8 bytes. "abc" copies 4 bytes and a 7-character
    // password copies 8; the rest of the tag stays zeroed from request{}.
    std::memcpy(request.channelTag, password, std::min<std::size_t>(std::strlen(password) + 1, 8));
    {
        std::lock_guard guard(mLock);
        mRoomInfo.channelRecord = request;
    }
    const int32_t r = Sys::AddCommChannelAtSlot(id, kTcpProtocol, static_cast<uint32_t>(commId), &request,
                                                password[0] ? 1 : 0, slot, static_cast<uint32_t>(slotWord));
    if (r < 0) {
        SetLastVRXError(r);
        setNoRoom();
        return r;
    }
    list.SetCurrentFromEntry(index);
    moveSlotsTo(commId);
    pointRoomAt(id, commId);
    return askRoomLists();
}

// Joins the room if its name is already listed; otherwise it closes the current room and creates
// this one. Both paths fall back to the lobby on failure, unless the name is "LOBBY".
int32_t VRXCommunicate::ChangeToCreatedRoomAtSlot(const RoomDescription* room, int32_t slot, int32_t slotWord)
{
    if (mRoomInfo.serverId.load() < 0 || mLobbyInfo.serverId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (!room || !room->roomName[0])
        return VRX_PARAMETER_1_INVALID;
    if (FindNul(room->password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    // TextWithin bounds both reads by the field sizes, so a roomName with no NUL is still read
    // safely here; CreateRoom then rejects it.
    const std::string name = TextWithin(room->roomName, sizeof room->roomName);
    const std::string password = TextWithin(room->password, sizeof room->password);
    int32_t r;
    if (mRoomInfo.ChannelObject.FindChannel(name.c_str(), 0) >= 0) {
        r = ChangeToRoomAtSlot(name.c_str(), password.c_str(), slot, slotWord);
    } else {
        LogLine(0, "Changing from Room %d to Created Room", mRoomInfo.ChannelObject.GetCurrentCommId());
        r = RoomCloseCommChannel();
        if (r != 0)
            return r;
        r = CreateRoom(room, slot, slotWord);
    }
    if (r == 0)
        return 0;
    if (name != "LOBBY")
        ConnectToRoomLobby();
    return r;
}

int32_t VRXCommunicate::CreateRoom(const RoomDescription* room, int32_t slot, int32_t slotWord)
{
    const int32_t id = mRoomInfo.serverId.load();
    if (id < 0)
        return VRX_NOT_CONNECTED;
    if (!room || !room->roomName[0] || FindNul(room->roomName, sizeof room->roomName) < 0)
        return VRX_PARAMETER_1_INVALID;
    if (FindNul(room->password, 8) < 0)
        return VRX_PARAMETER_2_INVALID;
    const std::string name = TextWithin(room->roomName, sizeof room->roomName);
    const bool isPrivate = room->password[0] != '\0';
    if (isPrivate)
        LogLine(0, "Creating private Room %s", name.c_str());
    else
        LogLine(0, "Creating Room %s", name.c_str());

    ChannelRequest request{};
    CopyTextField(request.channelName, sizeof request.channelName, name.c_str());
    // Unlike EnterRoom, this copies the whole 8-byte password field, not just up to its NUL.
    std::memcpy(request.channelTag, room->password, sizeof request.channelTag);
    std::memcpy(request.channelData, room->channelData, sizeof request.channelData);
    request.channelValue = room->channelValue;
    // Passes 0 as the comm id. A non-negative result is taken as the new room's comm id.
    const int32_t commId = Sys::AddCommChannelAtSlot(id, kTcpProtocol, 0, &request, isPrivate ? 1 : 0, slot,
                                                     static_cast<uint32_t>(slotWord));
    if (commId < 0) {
        SetLastVRXError(commId);
        setNoRoom();
        return commId;
    }
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    // The new room becomes current before it is in the channel list. It is then added from a
    // record that carries the assigned comm id and protocol.
    list.SetCurrentCommId(commId);
    list.SetCurrentName(name.c_str());
    moveSlotsTo(commId);
    pointRoomAt(id, commId);
    request.commId = static_cast<uint32_t>(commId);
    request.protocol = kTcpProtocol;
    {
        std::lock_guard guard(mLock);
        mRoomInfo.channelRecord = request;
    }
    list.AddChannelFromRecord(&request);

    const int32_t index = list.FindChannel(name.c_str(), 0);
    // If the added record cannot be found again, the new room is closed and
    // VRX_COULD_NOT_CREATE_ROOM is returned.
    if (index < 0) {
        RoomCloseCommChannel();
        setNoRoom();
        return VRX_COULD_NOT_CREATE_ROOM;
    }
    ChannelRecord record;
    const int32_t copied = list.GetChannelRecordWithData(&record, index, room->channelData);
    if (copied != 0) {
        RoomCloseCommChannel();
        setNoRoom();
        return copied;
    }
    // The created-item notice is skipped only when LobbyMode() is 2 and the room is the lobby.
    if (!(LobbyMode() == 2 && name == "LOBBY"))
        list.CallChange(record, VRXC_CREATED_ITEM);
    std::string me;
    uint32_t myId;
    identityOf(mRoomInfo, me, myId);
    LogLine(0, "Room %lu:%s Created by %lu:%s", static_cast<unsigned long>(commId), name.c_str(),
            static_cast<unsigned long>(myId), me.c_str());
    return askRoomLists();
}

// When the lobby is listed, it is entered with an empty password and slot -1, or the call returns
// 0 if it is already current. When the lobby is not listed, it is created from
// LobbyRoomDescription(). Because its name is "LOBBY", a failure there does not call this method
// again.
int32_t VRXCommunicate::ConnectToRoomLobby()
{
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    VRXChannelListObject& list = mRoomInfo.ChannelObject;
    const int32_t index = list.FindChannel("LOBBY", 0);
    if (index >= 0) {
        if (list.GetEntryCommId(index) == list.GetCurrentCommId())
            return 0;
        const int32_t closed = RoomCloseCommChannel();
        if (closed != 0)
            return closed;
        return EnterRoom("LOBBY", "", -1, 0);
    }
    const RoomDescription lobby = LobbyRoomDescription();
    return ChangeToCreatedRoomAtSlot(&lobby, -1, 0);
}

// Always returns 0. Only when the close succeeds and LobbyMode() is nonzero does it move on to the
// lobby, and that result is ignored.
int32_t VRXCommunicate::LeaveRoom()
{
    if (mRoomInfo.serverId.load() >= 0 && RoomCloseCommChannel() == 0 && LobbyMode() != 0)
        ConnectToRoomLobby();
    return 0;
}

int32_t VRXCommunicate::ChangeRoomInformation(const char* name, const void* channelData256)
{
    LogLine(0, "Setting the channel data");
    if (!channelData256)
        return VRX_PARAMETER_2_INVALID;
    // Starts from the room's current record, so only channelData changes; the block behind
    // channelData256 must hold at least sizeof update.channelData bytes.
    ChannelRequest update{};
    const int32_t found = mRoomInfo.ChannelObject.GetChannelCommRecord(name, &update);
    if (found != 0)
        return found;
    std::memcpy(update.channelData, channelData256, sizeof update.channelData);
    const int32_t r = Sys::SetCommChannelData(mRoomInfo.serverId.load(), &update);
    LogLine(0, "Returned from VRX dll");
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}
