// The slot list of the room side: who holds which position in a room channel, as the room
// server's slot events tell. Its nodes are part of the game's interface (the game walks
// them from the head that the room notifications carry in the channel record's reserved
// word), so they come from a pool of 256 nodes mapped below 2 GiB, where a node's address
// fits the 32-bit word; the pool lives and dies with the communicate object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VRXClient2/include/SlotInfo.h"
#include "VRXDll/SharedRecords.h"

class SlotList {
public:
    static constexpr std::size_t kCapacity = 256;

    SlotList();
    ~SlotList();
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    enum class Change { Ignored, Duplicate, Deleted, Added, Full };
    // VRX_SLOT_UPDATE: a record of another room than `currentCommId` is ignored; a taken
    // slot of a listed user is a duplicate; a given-back one removes the user's node; a
    // taken one of a new user goes in at the head.
    Change Update(const SlotRecord& record, int32_t currentCommId);

    // VRX_SLOT_LIST: while nodes are held, a list whose first record is of another room than
    // `currentCommId` is refused, and any other list that is not empty clears them first;
    // then every record, whatever its room and flag, goes in at the head, in order.
    // `added` gets the user id of every node added.
    void Replace(const SlotRecord* records, uint32_t count, int32_t currentCommId, bool& cleared, bool& refused,
                 std::vector<uint32_t>& added);
    // Frees every node; whether there were any.
    bool Clear();

    SlotInfo* Head() const { return m_head; }
    // The head as the channel record's 32-bit word carries it.
    uint32_t HeadWord() const { return SlotListHeadWord(m_head); }
    std::size_t Count() const;

private:
    SlotInfo* take();
    void give(SlotInfo* node);
    void clear();
    bool pushFront(const SlotRecord& record);

    SlotInfo* m_pool = nullptr;
    SlotInfo* m_free = nullptr;  // free nodes chained through next
    SlotInfo* m_head = nullptr;
};
