// The library's exported functions: each is a thin guard (the communicate object, the
// registered blocks, no exception out) around the object's own operation.
#include <exception>

#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/StatusTexts.h"
#include "VRXClient2/VRXCommunicate.h"
#include "VRXClient2/include/VRXClint.h"

namespace {

// Chat, list and status: the blocks the two connect exports require. The find block is not among
// them.
constexpr uint32_t kConnectBlocks = kChatBlockRegistered | kListBlockRegistered | kStatusBlockRegistered;
// All four blocks, required by the three partial-name searches.
constexpr uint32_t kAllBlocks = kConnectBlocks | kFindBlockRegistered;

// Runs the operation on the object: -75 without one; an exception becomes -1.
template <typename Operation>
int32_t withObject(Operation operation)
{
    try {
        // The shared reference lasts until the operation returns, so an ExitCommunicate on another
        // thread only drops the holder's share and cannot destroy the object while this export
        // uses it.
        const auto object = AcquireCommunicate();
        if (!object)
            return VRX_LOBBY_NOT_CONNECTED;
        // The operation's status passes through unchanged. The catch turns any exception, from
        // acquiring the object or from the operation, into VRX_ERR, so none crosses the C
        // boundary.
        return operation(*object);
    } catch (...) {
        return VRX_ERR;
    }
}

// The same, when the game must have registered the blocks first: connecting tests the
// object first, the partial-name searches the blocks first.
template <typename Operation>
int32_t withObjectAndBlocks(uint32_t blocks, bool blocksFirst, Operation operation)
{
    // Read once, before the object is acquired. Every requested bit must be set: with
    // kConnectBlocks, a game that registered chat and list but not status is refused.
    const bool registered = (CallbackBlocks::flags() & blocks) == blocks;
    // This check sits outside withObject's try. With no object and no blocks,
    // GetUserListFromPartialName answers VRXC_NO_CALLBACKS_INITIALIZED, while ConnectToLobbyServer
    // answers VRX_LOBBY_NOT_CONNECTED.
    if (blocksFirst && !registered)
        return VRXC_NO_CALLBACKS_INITIALIZED;
    return withObject([&](VRXCommunicate& object) {
        // Only reached unregistered when blocksFirst is false, that is, after the object was
        // found.
        if (!registered)
            return VRXC_NO_CALLBACKS_INITIALIZED;
        return operation(object);
    });
}

}  // namespace

extern "C" {

int32_t InitCommunicate(void)
{
    try {
        // Returns the internal status as it is, for example VRX_ALREADY_INITIALIZED when the
        // object already exists. The catch only covers an exception that escapes it.
        return InitCommunicateInternal();
    } catch (...) {
        return VRX_ERR;
    }
}

int32_t ExitCommunicate(void)
{
    try {
        // Refuses on a system-library callback thread and when there is no object; otherwise it
        // tears the object down before returning.
        return ExitCommunicateInternal();
    } catch (...) {
        return VRX_ERR;
    }
}

void SetVerboseMode(int32_t level)
{
    // As a void export it reports nothing: without an object, or when SetVerboseLevel throws, the
    // call does nothing. The 0 only satisfies withObject's int32_t result.
    withObject([&](VRXCommunicate& object) {
        object.SetVerboseLevel(level);
        return 0;
    });
}

int32_t SetLobbyMode(int32_t mode)
{
    // Needs no object. The stored value is what UpdateLobbyList and UpdateRoomList pass on through
    // LobbyMode(). InitCommunicateInternal stores 2, so a mode set before InitCommunicate is
    // replaced by it.
    SetLobbyModeValue(mode);
    return mode;
}

int32_t GetErrorString(int32_t status, char* buffer, uint32_t size)
{
    try {
        // Combines the given status with LastVRXError(). An exception yields 0 rather than a
        // status.
        return WriteErrorString(status, LastVRXError(), buffer, size);
    } catch (...) {
        return 0;
    }
}

// Needs no object, so it answers even before InitCommunicate or after ExitCommunicate.
int32_t GetLastVRXError(void) { return LastVRXError(); }

void RegisterChatCallbacks(ChatTextCallback text, void* unused1, void* context)
{
    // Registration needs no object and returns nothing. InitCommunicateInternal calls
    // CallbackBlocks::clear once it has made the object, so the order of registration relative to
    // InitCommunicate matters.
    CallbackBlocks::registerChat(ChatBlock{text, unused1, context});
}

void RegisterListCallbacks(UserListCallback roomUsers, void* unused1, ChannelListCallback roomChannels,
                           ChannelListCallback lobbyChannels, void* context)
{
    CallbackBlocks::registerList(ListBlock{roomUsers, unused1, roomChannels, lobbyChannels, context});
}

void RegisterStatusCallbacks(ReadyCallback ready, ConnectionCallback connection, GameRunningCallback gameRunning,
                             CommandTextCallback commandText, StartGameCallback startGame, void* unused5,
                             IdleCallback idle, void* context)
{
    CallbackBlocks::registerStatus(
        StatusBlock{ready, connection, gameRunning, commandText, startGame, unused5, idle, context});
}

void RegisterFindCallbacks(void* unused0, ChannelFoundCallback channelFound, UserFoundCallback userFound,
                           void* context)
{
    CallbackBlocks::registerFind(FindBlock{unused0, channelFound, userFound, context});
}

// The object is tested before the blocks, so without an object the answer is
// VRX_LOBBY_NOT_CONNECTED even when blocks are missing.
int32_t ConnectToLobbyServer(const char* userName, uint32_t userId, const char* host, uint32_t port,
                             const void* userData, int32_t userDataLength)
{
    return withObjectAndBlocks(kConnectBlocks, false, [&](VRXCommunicate& object) {
        return object.ConnectToLobbyServer(userName, userId, host, port, userData, userDataLength);
    });
}

int32_t DisconnectFromLobbyServer(void)
{
    return withObject([](VRXCommunicate& object) { return object.DisconnectFromLobbyServer(); });
}

int32_t SetLobbyServerSleep(uint16_t sleep)
{
    return withObject([&](VRXCommunicate& object) { return object.SetLobbyServerSleep(sleep); });
}

int32_t GetLobbyUserInformation(uint32_t userId, UserRecord* record)
{
    return withObject([&](VRXCommunicate& object) { return object.GetLobbyUserInformation(userId, record); });
}

int32_t SetLobbyUserInformation(const void* userData64)
{
    return withObject([&](VRXCommunicate& object) { return object.SetLobbyUserInformation(userData64); });
}

int32_t GetLobbyUserCount(void)
{
    return withObject([](VRXCommunicate& object) { return object.GetLobbyUserCount(); });
}

int32_t UpdateRoomUserList(void)
{
    // The room-user exports reach the room side's user object directly; only the presence of the
    // communicate object is checked here.
    return withObject([](VRXCommunicate& object) { return object.mRoomInfo.UserObject.RequestUserList(); });
}

int32_t GetRoomUserCount(void)
{
    return withObject([](VRXCommunicate& object) { return object.mRoomInfo.UserObject.GetRoomUserCount(); });
}

int32_t GetRoomServerUserCount(void)
{
    return withObject([](VRXCommunicate& object) { return object.mRoomInfo.UserObject.GetRoomServerUserCount(); });
}

int32_t GetUserListFromPartialName(const char* part)
{
    // The blocks are tested before the object, and the find block is needed as well as the three
    // connect blocks.
    return withObjectAndBlocks(kAllBlocks, true, [&](VRXCommunicate& object) {
        return object.mRoomInfo.UserObject.FindUsersByPartialName(part);
    });
}

int32_t ChangeUserInformation(const void* userData64)
{
    return withObject(
        [&](VRXCommunicate& object) { return object.mRoomInfo.UserObject.ChangeUserInformation(userData64); });
}

int32_t BootUserFromRoom(uint32_t userId)
{
    return withObject([&](VRXCommunicate& object) { return object.mRoomInfo.UserObject.BootUser(userId); });
}

int32_t UpdateLobbyList(void)
{
    // Both list requests pass the mode last stored by SetLobbyMode or by InitCommunicate.
    return withObject(
        [](VRXCommunicate& object) { return object.mLobbyInfo.ChannelObject.GetListOfChannels(LobbyMode()); });
}

int32_t UpdateRoomList(void)
{
    return withObject(
        [](VRXCommunicate& object) { return object.mRoomInfo.ChannelObject.GetListOfChannels(LobbyMode()); });
}

int32_t GetRoomUpdate(const char* channelName)
{
    return withObject(
        [&](VRXCommunicate& object) { return object.mRoomInfo.ChannelObject.GetRoomUpdate(channelName); });
}

int32_t FindLobbyCommID(const char* channelName, int32_t mode)
{
    return withObject(
        [&](VRXCommunicate& object) { return object.mLobbyInfo.ChannelObject.FindLobbyCommID(channelName, mode); });
}

int32_t GetFirstLobby(char* buffer33)
{
    return withObject([&](VRXCommunicate& object) { return object.mLobbyInfo.ChannelObject.GetFirstLobby(buffer33); });
}

const char* GetCurrentRoomName(void)
{
    try {
        // Null without an object or on an exception. Otherwise the pointer stays valid until the
        // same thread calls again, because each thread has its own 33-byte buffer.
        const auto object = AcquireCommunicate();
        if (!object)
            return nullptr;
        // A copy per thread: the delivery thread changes the current name at any time.
        thread_local char name[33];
        // Copied while the shared reference keeps the object alive; the returned buffer no longer
        // depends on it.
        CopyTextField(name, sizeof name, object->mRoomInfo.ChannelObject.GetCurrentName().c_str());
        return name;
    } catch (...) {
        return nullptr;
    }
}

int32_t GetLobbyListFromPartialName(const char* part)
{
    return withObjectAndBlocks(kAllBlocks, true, [&](VRXCommunicate& object) {
        return object.mLobbyInfo.ChannelObject.FindChannelsByPartialName(part);
    });
}

int32_t GetRoomListFromPartialName(const char* part)
{
    return withObjectAndBlocks(kAllBlocks, true, [&](VRXCommunicate& object) {
        return object.mRoomInfo.ChannelObject.FindChannelsByPartialName(part);
    });
}

int32_t SetAnalyzeConnectionRange(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth,
                                  int32_t sixth)
{
    return withObject([&](VRXCommunicate& object) {
        // The six values travel in argument order as one list.
        return object.SetAnalyzeConnectionRange({first, second, third, fourth, fifth, sixth});
    });
}

int32_t RequestPingUpdate(int32_t kind, int32_t value)
{
    return withObject([&](VRXCommunicate& object) { return object.RequestPingUpdate(kind, value); });
}

int32_t StartGameServer(int32_t autoLaunch)
{
    return withObject([&](VRXCommunicate& object) { return object.StartGameServer(autoLaunch); });
}

int32_t StartSinglePlayerGame(void)
{
    return withObject([](VRXCommunicate& object) { return object.StartSinglePlayerGame(); });
}

int32_t ConnectToRoomServer(const char* roomName, const char* password)
{
    return withObjectAndBlocks(kConnectBlocks, false,
                               [&](VRXCommunicate& object) { return object.ConnectToRoomServer(roomName, password); });
}

int32_t DisconnectFromRoomServer(void)
{
    return withObject([](VRXCommunicate& object) { return object.DisconnectFromRoomServer(); });
}

int32_t SetRoomServerSleep(uint16_t sleep)
{
    return withObject([&](VRXCommunicate& object) { return object.SetRoomServerSleep(sleep); });
}

int32_t ChangeToRoom(const char* roomName, const char* password)
{
    // Plain room change: slot -1 and slot word 0 through the slot-taking operation.
    return withObject([&](VRXCommunicate& object) { return object.ChangeToRoomAtSlot(roomName, password, -1, 0); });
}

int32_t ChangeToRoomAtSlot(const char* roomName, const char* password, int32_t slot, int32_t slotWord)
{
    return withObject(
        [&](VRXCommunicate& object) { return object.ChangeToRoomAtSlot(roomName, password, slot, slotWord); });
}

int32_t ChangeToCreatedRoom(const RoomDescription* room)
{
    // Same defaults as ChangeToRoom: slot -1, slot word 0.
    return withObject([&](VRXCommunicate& object) { return object.ChangeToCreatedRoomAtSlot(room, -1, 0); });
}

int32_t ChangeToCreatedRoomAtSlot(const RoomDescription* room, int32_t slot, int32_t slotWord)
{
    return withObject([&](VRXCommunicate& object) { return object.ChangeToCreatedRoomAtSlot(room, slot, slotWord); });
}

int32_t ConnectToRoomLobby(void)
{
    return withObject([](VRXCommunicate& object) { return object.ConnectToRoomLobby(); });
}

int32_t LeaveRoom(void)
{
    return withObject([](VRXCommunicate& object) { return object.LeaveRoom(); });
}

int32_t ChangeRoomInformation(const char* roomName, const void* channelData256)
{
    return withObject([&](VRXCommunicate& object) { return object.ChangeRoomInformation(roomName, channelData256); });
}

int32_t RoomRequestSlot(int32_t slot, int32_t slotWord)
{
    return withObject([&](VRXCommunicate& object) { return object.RoomRequestSlot(slot, slotWord); });
}

int32_t RoomFreeSlot(void)
{
    return withObject([](VRXCommunicate& object) { return object.RoomFreeSlot(); });
}

int32_t UpdateRoomSlotList(void)
{
    return withObject([](VRXCommunicate& object) { return object.UpdateRoomSlotList(); });
}

int32_t RoomReadyPlayer(int32_t ready)
{
    return withObject([&](VRXCommunicate& object) { return object.RoomReadyPlayer(ready); });
}

int32_t GetGameServerInfo(const char* roomName)
{
    return withObject([&](VRXCommunicate& object) { return object.GetGameServerInfo(roomName); });
}

int32_t KickUserOutOfRoom(uint32_t userId)
{
    return withObject([&](VRXCommunicate& object) { return object.KickUserOutOfRoom(userId); });
}

int32_t KickUserOutOfSystem(uint32_t userId)
{
    return withObject([&](VRXCommunicate& object) { return object.KickUserOutOfSystem(userId); });
}

int32_t SendSystemMessageToRoom(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendSystemMessageToRoom(text, size); });
}

int32_t SendChatToRoom(const char* text, uint32_t size)
{
    // Each Send pair differs only in the first flag: false for the plain export, true for the
    // logged one.
    return withObject([&](VRXCommunicate& object) { return object.SendChatToRoom(false, text, size); });
}

int32_t SendLoggedChatToRoom(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToRoom(true, text, size); });
}

int32_t SendChatToUserInRoom(uint32_t userId, const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToUserInRoom(false, userId, text, size); });
}

int32_t SendLoggedChatToUserInRoom(uint32_t userId, const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToUserInRoom(true, userId, text, size); });
}

int32_t SendChatToUsersInRoom(const uint32_t* userIds, const char* text, uint32_t size)
{
    return withObject(
        [&](VRXCommunicate& object) { return object.SendChatToUsersInRoom(false, userIds, text, size); });
}

int32_t SendLoggedChatToUsersInRoom(const uint32_t* userIds, const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToUsersInRoom(true, userIds, text, size); });
}

int32_t SendChatToAllUsersLoggedIn(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToAllUsersLoggedIn(false, text, size); });
}

int32_t SendLoggedChatToAllUsersLoggedIn(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToAllUsersLoggedIn(true, text, size); });
}

int32_t SendChatToLobby(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToLobby(false, text, size); });
}

int32_t SendLoggedChatToLobby(const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToLobby(true, text, size); });
}

int32_t SendChatToBuddy(uint32_t userId, const char* text, uint32_t size)
{
    // Buddy chat follows the same plain/logged split with the target user's id.
    return withObject([&](VRXCommunicate& object) { return object.SendChatToBuddy(false, userId, text, size); });
}

int32_t SendLoggedChatToBuddy(uint32_t userId, const char* text, uint32_t size)
{
    return withObject([&](VRXCommunicate& object) { return object.SendChatToBuddy(true, userId, text, size); });
}

}  // extern "C"
