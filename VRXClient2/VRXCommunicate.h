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
#include <string>

#include "VRXClient2/VRXChannelListObject.h"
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

private:
    void onLobbyEvent(uint32_t opcode, const uint8_t* data, uint32_t length);
    void onLobbyChat(uint32_t senderUserId, uint32_t commId, uint16_t opcode, const uint8_t* data, uint16_t length);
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
