// The communicate object: all state of the lobby client, one per process, with the lobby
// and room server sides. Exports reach it through CommunicateHolder, which hands out
// shared references, so an export, a wait or a callback keeps it alive until it ends
// even when ExitCommunicate runs meanwhile (that wait then ends with -75).
//
// Locking: mLock (the object lock) guards the lists, identities and server information.
// It is taken after the system library's own locks (its callbacks arrive holding them)
// and is never held across calls into the system library, game callbacks, the pump or
// sleeps. The words that waits and exports poll are atomics, set after the data.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "VRXClient2/GameLauncher.h"
#include "VRXClient2/SlotList.h"
#include "VRXClient2/VRXChannelListObject.h"
#include "VRXClient2/VRXReadyListObject.h"
#include "VRXClient2/VRXUserListObject.h"
#include "VRXClient2/include/VRXClint.h"

// Where a SERVER_INFO said the next server is.
struct ServerInformation {
    int32_t wordA = 0;
    int32_t wordB = 0;
    int32_t wordC = 0;
    char address[16] = {};
    uint32_t port = 0;
};

// One server side: the room server (mRoomInfo) or the lobby server (mLobbyInfo).
struct ServerSide {
    ServerSide(std::mutex& objectLock, const std::atomic<bool>& closed, int32_t notConnectedId);

    std::atomic<int32_t> serverId;
    ServerInformation info;         // guarded by the object lock
    std::atomic<int32_t> state{0};  // lobby: server-information wait; room: game-server state
    ServerDataBlock callbacks{};
    void* slotListHead = nullptr;  // room side only
    uint32_t channelMasterUserId = 0;
    ChannelRequest channelRecord{};
    ConnectBlock identity{};  // guarded by the object lock
    VRXChannelListObject ChannelObject;
    VRXUserListObject UserObject;
    std::atomic<int32_t> closingCommId{-1};
};

// Where chat (ChatTarget) and kick and system messages (CommandTarget) go.
struct ServerTarget {
    std::atomic<int32_t> lobbyServerId{-6};
    std::atomic<int32_t> roomServerId{-6};
    std::atomic<int32_t> roomCommId{-65};
    void pointAtLobby(int32_t lobbyId)
    {
        lobbyServerId.store(lobbyId);
        roomServerId.store(-6);
        roomCommId.store(-65);
    }
};

// The connection-analyzer record: six range settings, eleven further settings, the
// requested measurement kind and value.
struct AnalyzerSettings {
    int32_t words[19] = {};
};

// Lobby server id while not connected.
inline constexpr int32_t kLobbyNotConnected = -75;
// Room server id while not connected.
inline constexpr int32_t kRoomNotConnected = -6;

// Reads a value of the game-launch settings under HKEY_LOCAL_MACHINE (ReadSystemValue).
std::optional<std::string> ReadLaunchValue(std::string_view key, std::string_view name, std::size_t size);

class VRXCommunicate {
public:
    VRXCommunicate();
    VRXCommunicate(const VRXCommunicate&) = delete;
    VRXCommunicate& operator=(const VRXCommunicate&) = delete;

    // Binds the system and login libraries, checks their versions and starts the
    // analyzer; a failure is logged and ends the binding there.
    void BindLibraries();
    // Unloads the bound libraries (after both servers were logged off).
    void ReleaseLibraries();
    // Logs off the room server, then the lobby server; no callback of theirs follows.
    void LogOffServers();
    bool Closed() const { return mClosed.load(); }
    void MarkClosed() { mClosed.store(true); }

    // ReportStatus / ReportText with this object's verbose level.
    void Report(const char* channelName, const char* userName, uint32_t userId, int32_t level,
                const std::string& text) const;
    void ReportChat(const char* channelName, const char* userName, uint32_t userId, int32_t level,
                    const std::string& text) const;
    void SetVerboseLevel(int32_t level);
    int32_t VerboseLevel() const { return mVerboseLevel.load(); }

    // Lobby connection.
    int32_t ConnectToLobbyServer(const char* userName, uint32_t userId, const char* host, uint32_t port,
                                 const void* userData, int32_t userDataLength);
    int32_t DisconnectFromLobbyServer();
    int32_t SetLobbyServerSleep(uint16_t sleep);
    int32_t GetRoomServerInformationFromLobbyServer(const char* name, const char* password);
    int32_t LobbyCloseCommChannel();
    int32_t GetLobbyUserInformation(uint32_t userId, UserRecord* record);
    int32_t SetLobbyUserInformation(const void* userData64);
    int32_t GetLobbyUserCount() const;

    // The system library's callbacks of the lobby server (context: this object).
    static void LobbyCallback(uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* context);
    static void LobbyChatCallback(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                  const uint8_t* data, uint16_t length, void* context);

    // Lobby chat senders.
    int32_t SendChatToAllUsersLoggedIn(bool logged, const char* text, uint32_t size);
    int32_t SendChatToLobby(bool logged, const char* text, uint32_t size);
    int32_t SendChatToBuddy(bool logged, uint32_t userId, const char* text, uint32_t size);

    // Room server (RoomConnection.cpp).
    int32_t ConnectToRoomServer(const char* roomName, const char* password);
    int32_t DisconnectFromRoomServer();
    int32_t SetRoomServerSleep(uint16_t sleep);
    // The system library's callbacks of the room server (RoomCallback.cpp).
    static void RoomCallback(uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* context);
    static void RoomChatCallback(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                 const uint8_t* data, uint16_t length, void* context);
    // Room changes (RoomChanges.cpp).
    int32_t ChangeToRoomAtSlot(const char* name, const char* password, int32_t slot, int32_t slotWord);
    int32_t ChangeToCreatedRoomAtSlot(const RoomDescription* room, int32_t slot, int32_t slotWord);
    int32_t ConnectToRoomLobby();
    int32_t LeaveRoom();
    int32_t ChangeRoomInformation(const char* name, const void* channelData256);
    // Slots (RoomSlots.cpp).
    int32_t RoomRequestSlot(int32_t slot, int32_t slotWord);
    int32_t RoomFreeSlot();
    int32_t UpdateRoomSlotList();
    // Ready list and game start (GameStart.cpp).
    int32_t RoomReadyPlayer(int32_t ready);
    int32_t GetReadyList();
    int32_t CountReadyPlayers() const;
    int32_t GetGameServerInfo(const char* roomName);
    int32_t StartGameServer(int32_t autoLaunch);
    int32_t StartSinglePlayerGame();
    // Room chat senders (RoomChatSenders.cpp).
    int32_t SendChatToRoom(bool logged, const char* text, uint32_t size);
    int32_t SendChatToUserInRoom(bool logged, uint32_t userId, const char* text, uint32_t size);
    int32_t SendChatToUsersInRoom(bool logged, const uint32_t* userIds, const char* text, uint32_t size);
    // Kick and system message (KickAndSystemMessage.cpp).
    int32_t KickUserOutOfRoom(uint32_t userId);
    int32_t KickUserOutOfSystem(uint32_t userId);
    int32_t SendSystemMessageToRoom(const char* text, uint32_t size);

    // Connection analyzer.
    int32_t StartAnalyzer();
    int32_t SetAnalyzeConnectionRange(const int32_t (&values)[6]);
    int32_t RequestPingUpdate(int32_t kind, int32_t value);
    AnalyzerSettings Analyzer() const;

    // Waits until done() holds, as every wait of the library does (WaitLoop.h).
    int32_t Wait(const std::function<bool()>& done, bool honourCancel) const;

    mutable std::mutex mLock;
    std::atomic<bool> mClosed{false};
    ServerSide mRoomInfo;
    ServerSide mLobbyInfo;
    ServerTarget mChatTarget;
    AnalyzerSettings mAnalyzer;  // guarded by mLock
    ServerTarget mCommandTarget;
    char mLobbyHost[128] = {};  // guarded by mLock
    uint32_t mLobbyPort = 0;
    std::atomic<int32_t> mAutoLaunch{0};
    VRXReadyListObject mReadyList{mLock};
    // Every room change moves it to the new room under mLock (moveSlotsTo): the nodes held
    // then are the left room's, shown with no room, and go on the delivery thread before
    // the slot list is next changed or shown.
    SlotList mSlotList;  // guarded by mLock
    // The current room's master, 0 while none is known.
    std::atomic<uint32_t> mRoomMaster{0};
    // While the room server is being connected its id is not known yet: its events pass.
    std::atomic<bool> mRoomConnecting{false};
    vrxclient::GameLauncher mGameLauncher{ReadLaunchValue};

private:
    // Room side helpers.
    void markRoomNotConnected();
    void logOffRoomAfterFailure(int32_t id);
    int32_t CreateRoomLobby();
    int32_t EnterRoom(const char* name, const char* password, int32_t slot, int32_t slotWord);
    int32_t CreateRoom(const RoomDescription* room, int32_t slot, int32_t slotWord);
    int32_t RoomCloseCommChannel();
    void pointRoomAt(int32_t serverId, int32_t commId);
    void setNoRoom();
    // The slot list is for this room from now on.
    void moveSlotsTo(int32_t commId);
    // The room's user, ready and slot lists after entering it; leaves it on a failure.
    int32_t askRoomLists();
    bool isRoomServer(uint32_t serverId) const;
    void onRoomEvent(uint32_t serverId, uint32_t opcode, const uint8_t* data, uint32_t length);
    void handleRoomEvent(uint32_t opcode, const uint8_t* data, uint32_t length, const std::string& stamp);
    void onRoomChat(uint32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode, const uint8_t* data,
                    uint16_t length);
    void roomServerGone(bool crashed);
    std::string roomUserName(uint32_t userId) const;
    void roomNotice(const std::string& userName, uint32_t userId, const char* text);
    void lostRoomNotice(const char* text);
    void notifyRoom(const ChannelRecord& record, int32_t change, const char* hidingText) const;
    void notifyRoomEntry(int32_t index, int32_t change, const char* hidingText) const;
    void notifyCurrentRoomWithSlots();
    void setGameServerState(uint32_t commId, uint8_t state, const char* hidingText);
    void setRoomChannelMaster(const uint8_t* data, uint32_t length);
    void onSlotUpdate(const uint8_t* data, const char* when);
    void onSlotList(const uint8_t* data, uint32_t length, const char* when);
    int32_t slotRequest(int (*send)(int32_t, uint32_t, int32_t, int32_t), int32_t first, int32_t second);
    int32_t roomChatChecks(const char* text, uint32_t size) const;
    vrxclient::LaunchSide roomLaunchSide() const;
    void CallStartGameCallback();
    int32_t LaunchRoomGame();

    void onLobbyEvent(int32_t serverId, uint32_t opcode, const uint8_t* data, uint32_t length);
    void onLobbyChat(int32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode, const uint8_t* data, uint16_t length);
    void lobbyServerGone(bool forced);
    // The lobby server id is gone from the system library: every holder of it forgets it.
    void forgetLobbyServer();
    int32_t disconnectSteps();
    void identityOf(const ServerSide& side, std::string& name, uint32_t& id) const;

    std::atomic<int32_t> mVerboseLevel{1};
};

// The lobby mode (2 hides the channel "LOBBY" from the game's lists); no object needed.
int32_t LobbyMode();
void SetLobbyModeValue(int32_t mode);
