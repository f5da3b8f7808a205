// Shared helpers of the lobby client's tests: library paths in the registry store, the
// game's side (callback blocks that record what the library tells the game), and the
// records the system library hands to callbacks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VRXClient2/include/VRXClint.h"
#include "tests/support/Eventually.h"

namespace clinttest {

using testsupport::eventually;
using testsupport::threadCount;

// Points the binder's kinds 0, 1 and 2 at these modules (empty: the value is removed).
void configureLibraries(const std::string& systemLibrary, const std::string& loginLibrary = VRXLOGIN_LIBRARY_PATH,
                        const std::string& analyzer = ANALYZEAPI_LIBRARY_PATH);
void setSystemValue(const std::string& name, const std::string& value);
void removeSystemValue(const std::string& name);
// The library's log so far ("VRXClient_Log.txt" in the tests' working folder).
std::string logText();
// The state letter of a process ('Z': ended and not collected), 0 when there is none.
char processState(int pid);

// Everything the library told the game, in order.
struct ChatLine {
    std::string channel, user;
    uint32_t userId;
    std::string text;
    int32_t level;
};
struct ChannelCall {
    ChannelRecord record;
    int32_t change;
};
// A room channel call, with the slot list walked from its head during the call.
struct RoomChannelCall {
    ChannelRecord record;
    int32_t change;
    std::vector<SlotInfo> slots;  // next and previous as they were, from the head
    bool walksBack = true;        // the list read backwards gives the same nodes
};
class Game {
public:
    // Registers all four blocks with this object as their context.
    void registerAll();
    void registerBlocks(bool chat, bool list, bool status, bool find);

    std::vector<ChatLine> chat() const;
    std::vector<ChannelCall> lobbyChannels() const;
    std::vector<std::pair<int32_t, int32_t>> connection() const;
    std::vector<std::pair<std::string, uint32_t>> usersFound() const;
    std::vector<std::string> channelsFound() const;
    std::vector<UserNotice> roomUsers() const;
    std::vector<RoomChannelCall> roomChannels() const;
    std::vector<std::pair<uint32_t, uint32_t>> ready() const;
    std::vector<std::pair<uint32_t, int32_t>> gameRunning() const;
    std::vector<StartGameRecord> startGames() const;

    // What the command-text slot writes (its size as it reports it: -1 the text's own).
    std::string commandText;
    int32_t commandTextReported = -1;
    int idleCalls() const { return m_idleCalls.load(); }
    void clear();

    // Runs at every idle call on the game's thread; its result is the idle slot's.
    std::function<int32_t(int call)> onIdle;
    // Runs on the thread that raises the lobby channel slot.
    std::function<void(const ChannelRecord&, int32_t)> onLobbyChannel;

private:
    static void chatSlot(void*, const char*, const char*, uint32_t, const char*, int32_t);
    static void roomUserSlot(void*, const UserNotice*, int32_t);
    static void lobbyChannelSlot(void*, const ChannelRecord*, int32_t);
    static void connectionSlot(void*, int32_t, int32_t);
    static int32_t idleSlot(void*);
    static void channelFoundSlot(void*, const ChannelEntry*, uint32_t);
    static void roomChannelSlot(void*, const ChannelRecord*, int32_t);
    static void readySlot(void*, uint32_t, uint32_t);
    static void gameRunningSlot(void*, uint32_t, int32_t);
    static void commandTextSlot(void*, uint32_t, char*, uint32_t*);
    static void startGameSlot(void*, StartGameRecord);
    static void userFoundSlot(void*, const char*, uint32_t);

    mutable std::mutex m_lock;
    std::vector<ChatLine> m_chat;
    std::vector<ChannelCall> m_lobbyChannels;
    std::vector<std::pair<int32_t, int32_t>> m_connection;
    std::vector<std::pair<std::string, uint32_t>> m_usersFound;
    std::vector<std::string> m_channelsFound;
    std::vector<UserNotice> m_roomUsers;
    std::vector<RoomChannelCall> m_roomChannels;
    std::vector<std::pair<uint32_t, uint32_t>> m_ready;
    std::vector<std::pair<uint32_t, int32_t>> m_gameRunning;
    std::vector<StartGameRecord> m_startGames;
    std::atomic<int> m_idleCalls{0};
};

// Records as the system library delivers them.
RiffRecord riff(const std::string& name, uint32_t commId, uint32_t protocol = 33);
// A RIFF_LIST record: entry size, count, then the entries at 832 bytes each.
std::string riffList(const std::vector<RiffRecord>& entries, uint32_t entrySize = 832, int32_t countOverride = -1);
UserRecord user(uint32_t id, const std::string& name);
std::string word(uint32_t value);
template <typename Record>
std::string bytesOf(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace clinttest
