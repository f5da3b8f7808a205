/*
 * Keeps the current room's ready records in a vector guarded by the communicate object's lock.
 * SetReadyListTarget points the list at a room channel and empties it. ChangeUserReadyForGame
 * applies one user's change, and ProcessReadyList replaces the whole list. Both store the records
 * before they set Answer, which a waiting request polls. The game's callback and context are
 * copied under the lock and called only after it is released, so a callback that calls back into
 * this list does not block on the mutex.
 */
#include "VRXClient2/VRXReadyListObject.h"

#include <algorithm>
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"

VRXReadyListObject::VRXReadyListObject(std::mutex& objectLock) : m_lock(objectLock) {}

VRXReadyListObject::~VRXReadyListObject() { VRXLOG(<< "VRXClientDLL Ready List Object Deconstructing"); }

// Example: a record that is both ready and master gives 0x300, one that is neither gives 0.
uint32_t VRXReadyListObject::flagsOf(const ReadyRecord& record)
{
    return (record.ready ? 0x200u : 0u) | (record.master ? 0x100u : 0u);
}

// Clearing here keeps records of the previous room from being counted in the new one. Incoming
// records are filtered against the comm id stored here.
void VRXReadyListObject::SetReadyListTarget(int32_t serverId, int32_t commId)
{
    std::lock_guard guard(m_lock);
    m_serverId.store(serverId);
    m_commId.store(commId);
    m_records.clear();
}

void VRXReadyListObject::SetReadyCallback(ReadyCallback callback, void* context)
{
    std::lock_guard guard(m_lock);
    m_callback = callback;
    m_context = context;
}

// Each pair is (user id, flags). The game is told in the order of the list.
void VRXReadyListObject::tell(const std::vector<std::pair<uint32_t, uint32_t>>& changes) const
{
    ReadyCallback callback;
    void* context;
    {
        std::lock_guard guard(m_lock);
        callback = m_callback;
        context = m_context;
    }
    if (!callback)
        return;
    for (const auto& [userId, flags] : changes)
        callback(context, userId, flags);
}

int32_t VRXReadyListObject::ChangeUserReadyForGame(const ReadyRecord& record)
{
    // A record of another room, or of user 0, is dropped with 1 and no callback. The record's
    // unsigned comm id is compared as signed, so -65 (no room) never matches a real channel.
    if (record.userId == 0 || static_cast<int32_t>(record.commId) != m_commId.load())
        return 1;
    VRXLOG(<< "ChangeUserReadyForGame:  User " << record.userId << ": Master = " << (record.master ? 'T' : 'F')
           << ", Ready = " << (record.ready ? 'T' : 'F'));
    ReadyCallback callback;
    void* context;
    bool adding = false;
    std::size_t heldBefore = 0;
    {
        std::lock_guard guard(m_lock);
        callback = m_callback;
        context = m_context;
        auto found = std::find_if(m_records.begin(), m_records.end(),
                                  [&](const ReadyRecord& held) { return held.userId == record.userId; });
        if (found != m_records.end()) {
            *found = record;
        } else if (m_records.size() >= static_cast<std::size_t>(kCapacity)) {
            if (record.userId == OwnUserId.load())
                Answer.store(kAnswerArrived);
            return VRX_TOO_MANY_USERS;
        } else {
            adding = true;
            // The size at lookup time is kept, so the later insert can tell whether the list
            // changed while the lock was released.
            heldBefore = m_records.size();
        }
    }
    VRXLOG(<< (adding ? "Adding user to ready list" : "User was already in ready list"));
    if (callback) {
        VRXLOG(<< (adding ? "Calling Ready Callback" : "Calling user callback"));
        callback(context, record.userId, flagsOf(record));
    }
    if (adding) {
        // A new user is counted only once the game has heard of it. The game's thread may
        // have pointed the list at another room meanwhile: then the record is not kept.
        std::lock_guard guard(m_lock);
        // If the list was retargeted or its size changed in between, the new record is not pushed,
        // so the new list gets no stray entry.
        if (static_cast<int32_t>(record.commId) == m_commId.load() && m_records.size() == heldBefore)
            m_records.push_back(record);
    }
    if (record.userId == OwnUserId.load())
        Answer.store(kAnswerArrived);
    return VRX_OK;
}

bool VRXReadyListObject::ProcessReadyList(const void* data, uint32_t length, uint32_t& ready, uint32_t& master)
{
    ready = master = 0;
    if (!data || length < 4)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    // Example: count 5 with a body of 4 + 3 records gives fits 3, so 3 records are kept; 256 is
    // the upper bound.
    const uint32_t fits = (length - 4) / sizeof(ReadyRecord);
    if (count > fits)
        VRXLOG(<< "Ready list claims " << count << " records, " << length << " bytes hold " << fits);
    std::vector<ReadyRecord> received(std::min({count, fits, static_cast<uint32_t>(kCapacity)}));
    if (!received.empty())
        std::memcpy(received.data(), bytes + 4, received.size() * sizeof(ReadyRecord));
    const int32_t target = m_commId.load();
    // One record of another room rejects the whole list: the records, Answer and the game stay
    // untouched. An empty list passes and clears the records.
    if (std::any_of(received.begin(), received.end(),
                    [&](const ReadyRecord& record) { return static_cast<int32_t>(record.commId) != target; }))
        return false;
    std::vector<std::pair<uint32_t, uint32_t>> changes;
    for (const ReadyRecord& record : received) {
        changes.emplace_back(record.userId, flagsOf(record));
        if (record.ready)
            ++ready;
        if (record.master)
            master = record.userId;
    }
    {
        std::lock_guard guard(m_lock);
        m_records = std::move(received);
    }
    // Answer is set after the records are stored, so a waiter that sees it reads the new list.
    Answer.store(kAnswerArrived);
    tell(changes);
    return true;
}

int32_t VRXReadyListObject::CountReadyPlayers() const
{
    std::lock_guard guard(m_lock);
    // An empty list gives VRX_NO_READIED_USERS, which sets it apart from a list whose users are
    // all unready (0).
    if (m_records.empty())
        return VRX_NO_READIED_USERS;
    return static_cast<int32_t>(
        std::count_if(m_records.begin(), m_records.end(), [](const ReadyRecord& record) { return record.ready != 0; }));
}

// Returns a copy taken under the lock, so the caller reads it without holding the lock.
std::vector<ReadyRecord> VRXReadyListObject::Records() const
{
    std::lock_guard guard(m_lock);
    return m_records;
}
