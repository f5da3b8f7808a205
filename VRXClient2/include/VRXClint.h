// The lobby client library's interface for games: the callback blocks a game registers,
// the records the library hands to them, and the exported functions. A game loads
// "VRXClint.so" at run time (dlopen, or the binder's kind 3) and calls these by name.
//
// 64-bit note: every callback context is pointer-sized (a 32-bit word on the original
// platform); the records passed to callbacks hold no pointers and keep their sizes.
// Callback argument lists below come after the block's context, which every slot
// receives first. A slot left null is skipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/VRXLib/Src/VRXStatus.h"  // results, VRXC_NO_CALLBACKS_INITIALIZED among them
#include "VRXClient2/include/SlotInfo.h"
#include "VRXDll/SharedRecords.h"

// Change codes of the list callbacks.
enum : int32_t {
    VRXC_ADD_ITEM = 0,
    VRXC_REMOVE_ITEM = 1,
    VRXC_UPDATE_ITEM = 2,
    VRXC_CREATED_ITEM = 3,  // room channel list only: a channel this user created
};

// One user as a list callback receives it (104 bytes).
struct UserNotice {
    uint32_t userId;
    char userName[32];
    uint8_t userData[64];
    uint32_t firstOfList;  // 1 for the first notice after the list moved to a channel
};
static_assert(sizeof(UserNotice) == 104);
static_assert(offsetof(UserNotice, userData) == 36);
static_assert(offsetof(UserNotice, firstOfList) == 100);

// One channel of a server's channel list (832 bytes).
struct ChannelEntry {
    char name[32];
    uint32_t channelType;  // the channel's protocol: 33 TCP, 44 UDP
    uint32_t commId;
    char password[8];
    uint16_t kind;  // channel mode: 1 open, 2 with a password (2 for the control channel)
    int16_t userCount;
    int16_t secondCount;
    uint16_t thirdValue;  // open-here flag
    uint8_t channelData[256];
    uint16_t fourthValue;
    uint16_t fifthValue;  // channel value
    uint32_t reserved316;
    uint32_t masterUserId;
    uint8_t reserved324[504];
    uint8_t gameServerState;
    uint8_t padding[3];
};
static_assert(sizeof(ChannelEntry) == 832);
static_assert(offsetof(ChannelEntry, channelType) == 32);
static_assert(offsetof(ChannelEntry, commId) == 36);
static_assert(offsetof(ChannelEntry, password) == 40);
static_assert(offsetof(ChannelEntry, kind) == 48);
static_assert(offsetof(ChannelEntry, userCount) == 50);
static_assert(offsetof(ChannelEntry, secondCount) == 52);
static_assert(offsetof(ChannelEntry, thirdValue) == 54);
static_assert(offsetof(ChannelEntry, channelData) == 56);
static_assert(offsetof(ChannelEntry, fourthValue) == 312);
static_assert(offsetof(ChannelEntry, fifthValue) == 314);
static_assert(offsetof(ChannelEntry, reserved316) == 316);
static_assert(offsetof(ChannelEntry, masterUserId) == 320);
static_assert(offsetof(ChannelEntry, reserved324) == 324);
static_assert(offsetof(ChannelEntry, gameServerState) == 828);

// A channel as the list callbacks receive it (836 bytes).
struct ChannelRecord {
    uint32_t firstOfList;  // 1 for the first record one list fetch hands out
    ChannelEntry entry;
};
static_assert(sizeof(ChannelRecord) == 836);
static_assert(offsetof(ChannelRecord, entry) == 4);

// What the start-game slot receives, by value (152 bytes).
struct StartGameRecord {
    uint32_t serverWordA;
    uint32_t readyPlayers;
    uint32_t gameServerPort;
    char gameServerAddress[64];
    uint8_t zero76;
    char userName[32];
    uint8_t zero109[3];
    uint32_t userId;
    char roomName[32];
    uint32_t zero148;
};
static_assert(sizeof(StartGameRecord) == 152);
static_assert(offsetof(StartGameRecord, gameServerAddress) == 12);
static_assert(offsetof(StartGameRecord, zero76) == 76);
static_assert(offsetof(StartGameRecord, userName) == 77);
static_assert(offsetof(StartGameRecord, userId) == 112);
static_assert(offsetof(StartGameRecord, roomName) == 116);
static_assert(offsetof(StartGameRecord, zero148) == 148);

// A room a game asks to create (316 bytes).
struct RoomDescription {
    char roomName[32];  // at most 31 characters
    uint8_t unused32[8];
    char password[8];  // at most 7 characters; empty for a public room
    uint8_t unused48[8];
    uint8_t channelData[256];
    uint8_t unused312[2];
    uint16_t channelValue;
};
static_assert(sizeof(RoomDescription) == 316);
static_assert(offsetof(RoomDescription, password) == 40);
static_assert(offsetof(RoomDescription, channelData) == 56);
static_assert(offsetof(RoomDescription, channelValue) == 314);

// ---- Callback slots ----
// Chat slot 0: every status notice and chat line that passes the verbose test.
using ChatTextCallback = void (*)(void* context, const char* channelName, const char* userName, uint32_t userId,
                                  const char* text, int32_t level);
// List slot 0 (room users) and slots 2, 3 (room and lobby channels).
using UserListCallback = void (*)(void* context, const UserNotice* notice, int32_t change);
using ChannelListCallback = void (*)(void* context, const ChannelRecord* record, int32_t change);
// Status slots.
using ReadyCallback = void (*)(void* context, uint32_t userId, uint32_t flags);  // 0x200 ready, 0x100 master
using ConnectionCallback = void (*)(void* context, int32_t first, int32_t second);
using GameRunningCallback = void (*)(void* context, uint32_t userId, int32_t running);
using CommandTextCallback = void (*)(void* context, uint32_t userId, char* buffer, uint32_t* size);
using StartGameCallback = void (*)(void* context, StartGameRecord record);
using IdleCallback = int32_t (*)(void* context);  // 1 cancels the waits that honour cancel
// Find slots.
using ChannelFoundCallback = void (*)(void* context, const ChannelEntry* entry, uint32_t commId);
using UserFoundCallback = void (*)(void* context, const char* userName, uint32_t userId);

struct ChatBlock {
    ChatTextCallback text;
    void* unused1;
    void* context;
};
struct ListBlock {
    UserListCallback roomUsers;
    void* unused1;
    ChannelListCallback roomChannels;
    ChannelListCallback lobbyChannels;
    void* context;
};
struct StatusBlock {
    ReadyCallback ready;
    ConnectionCallback connection;
    GameRunningCallback gameRunning;
    CommandTextCallback commandText;
    StartGameCallback startGame;
    void* unused5;
    IdleCallback idle;
    void* context;
};
struct FindBlock {
    void* unused0;
    ChannelFoundCallback channelFound;
    UserFoundCallback userFound;
    void* context;
};

#define VRXCLINT_EXPORT __attribute__((visibility("default")))

extern "C" {

// Communicate object.
VRXCLINT_EXPORT int32_t InitCommunicate(void);
VRXCLINT_EXPORT int32_t ExitCommunicate(void);
VRXCLINT_EXPORT void SetVerboseMode(int32_t level);
VRXCLINT_EXPORT int32_t SetLobbyMode(int32_t mode);
VRXCLINT_EXPORT int32_t VRXClientDLL_CheckVersionString(const char* version);
VRXCLINT_EXPORT int32_t GetErrorString(int32_t status, char* buffer, uint32_t size);
VRXCLINT_EXPORT int32_t GetLastVRXError(void);

// Callback registration.
VRXCLINT_EXPORT void RegisterChatCallbacks(ChatTextCallback text, void* unused1, void* context);
VRXCLINT_EXPORT void RegisterListCallbacks(UserListCallback roomUsers, void* unused1, ChannelListCallback roomChannels,
                                           ChannelListCallback lobbyChannels, void* context);
VRXCLINT_EXPORT void RegisterStatusCallbacks(ReadyCallback ready, ConnectionCallback connection,
                                             GameRunningCallback gameRunning, CommandTextCallback commandText,
                                             StartGameCallback startGame, void* unused5, IdleCallback idle,
                                             void* context);
VRXCLINT_EXPORT void RegisterFindCallbacks(void* unused0, ChannelFoundCallback channelFound,
                                           UserFoundCallback userFound, void* context);

// Lobby connection and this user's lobby record.
VRXCLINT_EXPORT int32_t ConnectToLobbyServer(const char* userName, uint32_t userId, const char* host, uint32_t port,
                                             const void* userData, int32_t userDataLength);
VRXCLINT_EXPORT int32_t DisconnectFromLobbyServer(void);
VRXCLINT_EXPORT int32_t SetLobbyServerSleep(uint16_t sleep);
VRXCLINT_EXPORT int32_t GetLobbyUserInformation(uint32_t userId, UserRecord* record);
VRXCLINT_EXPORT int32_t SetLobbyUserInformation(const void* userData64);
VRXCLINT_EXPORT int32_t GetLobbyUserCount(void);

// User lists (room side).
VRXCLINT_EXPORT int32_t UpdateRoomUserList(void);
VRXCLINT_EXPORT int32_t GetRoomUserCount(void);
VRXCLINT_EXPORT int32_t GetRoomServerUserCount(void);
VRXCLINT_EXPORT int32_t GetUserListFromPartialName(const char* part);
VRXCLINT_EXPORT int32_t ChangeUserInformation(const void* userData64);
VRXCLINT_EXPORT int32_t BootUserFromRoom(uint32_t userId);

// Channel lists.
VRXCLINT_EXPORT int32_t UpdateLobbyList(void);
VRXCLINT_EXPORT int32_t UpdateRoomList(void);
VRXCLINT_EXPORT int32_t GetRoomUpdate(const char* channelName);
VRXCLINT_EXPORT int32_t FindLobbyCommID(const char* channelName, int32_t mode);
VRXCLINT_EXPORT int32_t GetFirstLobby(char* buffer33);
VRXCLINT_EXPORT const char* GetCurrentRoomName(void);
VRXCLINT_EXPORT int32_t GetLobbyListFromPartialName(const char* part);
VRXCLINT_EXPORT int32_t GetRoomListFromPartialName(const char* part);

// Connection analyzer settings.
VRXCLINT_EXPORT int32_t SetAnalyzeConnectionRange(int32_t first, int32_t second, int32_t third, int32_t fourth,
                                                  int32_t fifth, int32_t sixth);
VRXCLINT_EXPORT int32_t RequestPingUpdate(int32_t kind, int32_t value);

// Game launch.
VRXCLINT_EXPORT int32_t StartGameServer(int32_t autoLaunch);
VRXCLINT_EXPORT int32_t StartSinglePlayerGame(void);

// Room server and rooms.
VRXCLINT_EXPORT int32_t ConnectToRoomServer(const char* roomName, const char* password);
VRXCLINT_EXPORT int32_t DisconnectFromRoomServer(void);
VRXCLINT_EXPORT int32_t SetRoomServerSleep(uint16_t sleep);
VRXCLINT_EXPORT int32_t ChangeToRoom(const char* roomName, const char* password);
VRXCLINT_EXPORT int32_t ChangeToRoomAtSlot(const char* roomName, const char* password, int32_t slot, int32_t slotWord);
VRXCLINT_EXPORT int32_t ChangeToCreatedRoom(const RoomDescription* room);
VRXCLINT_EXPORT int32_t ChangeToCreatedRoomAtSlot(const RoomDescription* room, int32_t slot, int32_t slotWord);
VRXCLINT_EXPORT int32_t ConnectToRoomLobby(void);
VRXCLINT_EXPORT int32_t LeaveRoom(void);
VRXCLINT_EXPORT int32_t ChangeRoomInformation(const char* roomName, const void* channelData256);
VRXCLINT_EXPORT int32_t RoomRequestSlot(int32_t slot, int32_t slotWord);
VRXCLINT_EXPORT int32_t RoomFreeSlot(void);
VRXCLINT_EXPORT int32_t UpdateRoomSlotList(void);
VRXCLINT_EXPORT int32_t RoomReadyPlayer(int32_t ready);
VRXCLINT_EXPORT int32_t GetGameServerInfo(const char* roomName);
VRXCLINT_EXPORT int32_t KickUserOutOfRoom(uint32_t userId);
VRXCLINT_EXPORT int32_t KickUserOutOfSystem(uint32_t userId);
VRXCLINT_EXPORT int32_t SendSystemMessageToRoom(const char* text, uint32_t size);

// Chat.
VRXCLINT_EXPORT int32_t SendChatToAllUsersLoggedIn(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendChatToLobby(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendChatToRoom(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendChatToUserInRoom(uint32_t userId, const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendChatToUsersInRoom(const uint32_t* userIds, const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendChatToBuddy(uint32_t userId, const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToAllUsersLoggedIn(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToLobby(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToRoom(const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToUserInRoom(uint32_t userId, const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToUsersInRoom(const uint32_t* userIds, const char* text, uint32_t size);
VRXCLINT_EXPORT int32_t SendLoggedChatToBuddy(uint32_t userId, const char* text, uint32_t size);

// Shared by every process that loads the library; the library never touches it. Reach it
// through dlsym: a copy relocation in a program would leave the shared page behind.
VRXCLINT_EXPORT extern int32_t NumberOfProcesses;

// The library entry point: reason 1 attaches (InitCommunicate), 0 detaches. 1.
VRXCLINT_EXPORT int32_t DllMain(void* module, uint32_t reason, void* reserved);

}  // extern "C"
