// The channel list of one server side: the channels ("riffs") of the server as last
// received, the channel this client uses, and the game callbacks through which changes
// and search hits reach it. A fixed array of 256 entries: nothing is allocated while
// events arrive.
//
// Entries and the current name are guarded by the communicate object's lock, which this
// object takes itself and never holds across calls into the system library, game
// callbacks, the pump or sleeps. The waited-for word (list received) is atomic and set
// after the entries.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "VRXClient2/include/VRXClint.h"

inline constexpr int32_t kMaxListEntries = 256;
// Stride of the entries of a received channel list, whatever the list says it is.
inline constexpr uint32_t kRiffEntrySize = 832;

class VRXChannelListObject {
public:
    VRXChannelListObject(std::mutex& objectLock, const std::atomic<bool>& closed);

    // Back to the made state: empty, no channel chosen (-65), the given server id.
    void Reset(int32_t serverId);

    void SetServerId(int32_t serverId) { mServerId.store(serverId); }
    int32_t ServerId() const { return mServerId.load(); }
    void SetChangeCallback(ChannelListCallback callback, void* context);
    void SetFoundCallback(ChannelFoundCallback callback, void* context);
    int32_t GetCurrentCommId() const { return mCurrentCommId.load(); }
    void SetCurrentCommId(int32_t commId) { mCurrentCommId.store(commId); }
    std::string GetCurrentName() const;
    // The current name's own storage (33 bytes), for GetCurrentRoomName.
    const char* CurrentNameStorage() const { return mCurrentName; }
    void SetCurrentName(const char* name);
    int32_t SetCurrentFromEntry(int32_t index);
    int32_t Count() const;
    int32_t GetChannelCount() const { return Count() - 1; }  // less the control channel
    int32_t ListReceived() const { return mListReceived.load(); }

    // Fetches the whole list from the server and hands every channel to the game:
    // 0, -6, -67, -71, -51 never (the fetch ignores cancel), -75 or the system
    // library's failure.
    int32_t GetListOfChannels(int32_t lobbyMode);
    // Mode 0: held entries; 1: held, then a fresh fetch; 2: a fresh fetch only.
    int32_t FindChannel(const char* name, int32_t mode);
    int32_t FindChannelByCommId(int32_t commId, int32_t mode);
    // The comm id of the named channel, or the failure (-60 for no name).
    int32_t FindLobbyCommID(const char* name, int32_t mode);

    int32_t AddChannel(const ChannelCreatedRecord* record);
    int32_t AddChannelFromRecord(const ChannelRequest* request);
    int32_t UpdateChannel(const ChannelRequest* request);
    int32_t RemoveChannel(const char* name);
    int32_t RemoveChannelByCommId(int32_t commId);
    // Takes over a received RIFF_LIST (entry size, count, entries); length bounds every
    // read. Ends the fetch's wait. False when the list is unusable (then it is dropped).
    bool ProcessRiffList(const void* list, uint32_t length);

    int32_t GetChannelRecord(ChannelRecord* record, int32_t index) const;
    int32_t GetChannelRecordWithData(ChannelRecord* record, int32_t index, const uint8_t* channelData) const;
    int32_t GetChannelCommRecord(const char* name, ChannelRequest* request);
    int32_t FindChannelsByPartialName(const char* part);
    int32_t GetFirstLobby(char* buffer) const;
    int32_t GetRoomUpdate(const char* name);

    int32_t GetEntryCommId(int32_t index) const;
    std::string GetEntryName(int32_t index) const;
    int32_t SetEntryUserCount(int32_t index, int16_t count);
    int32_t SetEntryGameServerState(int32_t index, uint8_t state);
    int32_t SetEntryMaster(uint32_t userId, int32_t index);

    // The record of a channel built from a delivered channel request (CHANNEL_UPDATE).
    static ChannelRecord RecordFromRequest(const ChannelRequest& request);

    void CallChange(const ChannelRecord& record, int32_t change) const;

private:
    // A held entry as the channel request that describes it (GetChannelCommRecord's fields).
    static ChannelRequest commRecordOf(const ChannelEntry& entry);
    int32_t fetch();
    int32_t findLocked(const char* name) const;
    int32_t findByCommIdLocked(int32_t commId) const;

    std::mutex& mLock;
    const std::atomic<bool>& mClosed;
    std::atomic<int32_t> mCurrentCommId{-65};
    char mCurrentName[33] = {};
    std::atomic<int32_t> mListReceived{0};
    int32_t mCount = 0;
    ChannelEntry mEntries[kMaxListEntries] = {};
    std::atomic<int32_t> mServerId{-6};
    ChannelListCallback mChangeCallback = nullptr;
    void* mChangeContext = nullptr;
    ChannelFoundCallback mFoundCallback = nullptr;
    void* mFoundContext = nullptr;
};
