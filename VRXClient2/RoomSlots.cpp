// The positions ("slots") players take in the current room: the three requests, and the
// slot events that keep the slot list and show it to the game.
#include <cstring>
#include <vector>

#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

// Shared path of the three slot requests. It returns 0 without sending when no room server is
// connected or no room is current (comm id 0 or less). A negative result is recorded as the last
// error and returned; 0 or a positive result gives 0.
int32_t VRXCommunicate::slotRequest(int (*send)(int32_t, uint32_t, int32_t, int32_t), int32_t first, int32_t second)
{
    ClearLastVRXError();
    const int32_t id = mRoomInfo.serverId.load();
    const int32_t commId = mRoomInfo.ChannelObject.GetCurrentCommId();
    if (id < 0 || commId <= 0)
        return 0;
    // The same log line is written for all three requests, whichever one is being sent.
    LogLine(-3, "Getting slot list for room %d Riff %s", commId, mRoomInfo.ChannelObject.GetCurrentName().c_str());
    const int32_t r = send(id, static_cast<uint32_t>(commId), first, second);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

// slot and slotWord are cast to unsigned for the system library, so -1 arrives as 0xFFFFFFFF.
int32_t VRXCommunicate::RoomRequestSlot(int32_t slot, int32_t slotWord)
{
    return slotRequest(
        [](int32_t id, uint32_t commId, int32_t first, int32_t second) {
            return Sys::RequestSlotPosition(id, commId, static_cast<uint32_t>(first), static_cast<uint32_t>(second));
        },
        slot, slotWord);
}

int32_t VRXCommunicate::RoomFreeSlot()
{
    return slotRequest([](int32_t id, uint32_t commId, int32_t, int32_t) { return Sys::FreeSlotPosition(id, commId); },
                       0, 0);
}

int32_t VRXCommunicate::UpdateRoomSlotList()
{
    return slotRequest([](int32_t id, uint32_t commId, int32_t, int32_t) { return Sys::GetSlotList(id, commId); }, 0,
                       0);
}

// The left room's nodes are dropped, the room is read and the record is applied in one locked
// block. Logging and the game notification happen after the lock is released.
void VRXCommunicate::onSlotUpdate(const uint8_t* data, const char* when)
{
    SlotRecord record;
    // The record is copied out rather than cast, so data needs no particular alignment.
    std::memcpy(&record, data, sizeof record);
    SlotList::Change change;
    bool dropped;
    int32_t room;
    {
        std::lock_guard guard(mLock);
        dropped = mSlotList.DropLeft();
        room = mSlotList.Room();
        change = mSlotList.Update(record);
    }
    if (dropped)
        LogLine(-3, "%s,Slot list of the room left cleared", when);
    const uint32_t user = record.words[1];
    switch (change) {
    // Ignored records still notify when they belong to the current room, such as a give-back for
    // an unlisted user. Records of another room, or with no room set, return without notifying.
    case SlotList::Change::Ignored:
        if (room <= 0 || static_cast<int32_t>(record.words[0]) != room)
            return;  // another room's: nothing
        break;
    case SlotList::Change::Duplicate:
        LogLine(-3, "%s,Duplicate add for user %d", when, user);
        break;
    case SlotList::Change::Deleted:
        LogLine(-3, "%s,Deleted slot info for user %d", when, user);
        break;
    case SlotList::Change::Added:
        LogLine(-3, "%s,Added slot info for user %d", when, user);
        break;
    case SlotList::Change::Full:
        LogLine(-1, "%s,Slot info for user %d dropped: the slot list is full", when, user);
        break;
    }
    notifyCurrentRoomWithSlots();
}

// The data is a 4-byte record count followed by the records.
void VRXCommunicate::onSlotList(const uint8_t* data, uint32_t length, const char* when)
{
    uint32_t count;
    std::memcpy(&count, data, sizeof count);
    // The claimed count is cut to what length holds. With length 4 + 2 * sizeof(SlotRecord) and a
    // claim of 5, count becomes 2.
    const uint32_t fits = (length - 4) / sizeof(SlotRecord);
    if (count > fits) {
        LogLine(-1, "%s,VRX_SLOT_LIST: %u entries claimed, %u bytes hold %u", when, count, length, fits);
        count = fits;
    }
    std::vector<SlotRecord> records(count);
    if (count)
        std::memcpy(records.data(), data + 4, count * sizeof(SlotRecord));
    bool cleared = false, refused = false, dropped;
    std::vector<uint32_t> added;
    {
        std::lock_guard guard(mLock);
        dropped = mSlotList.DropLeft();
        // Replace leaves cleared, refused and added for the logging below, which runs outside the
        // lock.
        mSlotList.Replace(records.data(), count, cleared, refused, added);
    }
    if (dropped)
        LogLine(-3, "%s,Slot list of the room left cleared", when);
    if (refused)
        LogLine(-3, "%s,VRX_SLOT_LIST: Got a slot list for a channel we aren't a member of", when);
    if (cleared)
        LogLine(-3, "%s,VRX_SLOT_LIST: Cleared the slot list", when);
    for (uint32_t user : added)
        LogLine(-3, "%s,VRX_SLOT_LIST: Added slot info for user %d", when, user);
    // The game is notified after every list, even a refused or empty one.
    notifyCurrentRoomWithSlots();
}
