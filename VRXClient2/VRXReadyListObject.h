// The ready list of the current room: who is ready to play and who is the room's master,
// as the room server tells. The game hears every change through status slot 0 with the
// flags 0x200 (ready) and 0x100 (master).
//
// Records are guarded by the communicate object's lock, taken here and never held across
// calls into the system library or game callbacks. The answer word, which the waits of
// the requests poll, is set after the records it announces.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "VRXDll/SharedRecords.h"

class VRXReadyListObject {
public:
    static constexpr int32_t kCapacity = 256;
    // What the answer word holds.
    static constexpr int32_t kAnswerAwaited = 0;
    static constexpr int32_t kAnswerArrived = 1;
    static constexpr int32_t kAnswerRefused = -41;  // VRX_READY_LIST_FULL as the server says

    using ReadyCallback = void (*)(void* context, uint32_t userId, uint32_t flags);

    explicit VRXReadyListObject(std::mutex& objectLock);
    ~VRXReadyListObject();
    VRXReadyListObject(const VRXReadyListObject&) = delete;
    VRXReadyListObject& operator=(const VRXReadyListObject&) = delete;

    // Points the list at a room channel and empties it.
    void SetReadyListTarget(int32_t serverId, int32_t commId);
    int32_t ServerId() const { return m_serverId.load(); }
    int32_t CommId() const { return m_commId.load(); }
    void SetServerId(int32_t serverId) { m_serverId.store(serverId); }
    void SetReadyCallback(ReadyCallback callback, void* context);

    // VRX_READY_FOR_GAME: adds or replaces the user's record and tells the game; a new
    // user is counted after the game's callback. A record of another room or of user 0 is
    // ignored (1 returned); a 257th user is not added (-77). The own user's record ends a
    // waiting RoomReadyPlayer.
    int32_t ChangeUserReadyForGame(const ReadyRecord& record);
    // VRX_READY_LIST (count, records), read within `length`: replaces the list with the
    // records the length holds, 256 at most, tells the game of each and ends a waiting
    // GetReadyList. False (nothing changes, no wait ends) for a list of another room or a
    // body without its count.
    bool ProcessReadyList(const void* data, uint32_t length, uint32_t& ready, uint32_t& master);

    // Records with the ready flag; -76 while the list holds none.
    int32_t CountReadyPlayers() const;
    std::vector<ReadyRecord> Records() const;

    // 0 awaited, 1 arrived, -41 refused (see above).
    std::atomic<int32_t> Answer{kAnswerArrived};
    // The own room user id, as last given to RoomReadyPlayer.
    std::atomic<uint32_t> OwnUserId{0};

private:
    static uint32_t flagsOf(const ReadyRecord& record);
    void tell(const std::vector<std::pair<uint32_t, uint32_t>>& changes) const;

    std::mutex& m_lock;
    std::atomic<int32_t> m_serverId{-6};
    std::atomic<int32_t> m_commId{-65};
    std::vector<ReadyRecord> m_records;  // guarded by m_lock
    ReadyCallback m_callback = nullptr;  // guarded by m_lock
    void* m_context = nullptr;           // guarded by m_lock
};
