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

    // The room the slot list is for from now on (the room side changed rooms): the nodes
    // held are the left room's and are no longer shown; they go at the next DropLeft, on
    // the thread on which the game walks them. Frees nothing itself.
    void MoveTo(int32_t commId);
    int32_t Room() const { return m_room; }
    // Frees the nodes of a room left since; whether there were any.
    bool DropLeft();

    enum class Change { Ignored, Duplicate, Deleted, Added, Full };
    // VRX_SLOT_UPDATE: a record of another room than the list's is ignored; a taken slot
    // of a listed user is a duplicate; a given-back one removes the user's node; a taken
    // one of a new user goes in at the head.
    Change Update(const SlotRecord& record);

    // VRX_SLOT_LIST: a list whose first record is of another room than the list's is
    // refused; any other list that is not empty clears the nodes first, then each of its
    // records of the list's room, whatever its flag, goes in at the head, in order (records
    // of other rooms are skipped). `added` gets the user id of every node added.
    void Replace(const SlotRecord* records, uint32_t count, bool& cleared, bool& refused,
                 std::vector<uint32_t>& added);
    // Frees every node; whether there were any.
    bool Clear();

    // The head as the channel record of room `commId` carries it: null for another room
    // than the list's, and while the nodes held are a left room's.
    uint32_t HeadWordFor(int32_t commId) const;
    SlotInfo* Head() const { return m_head; }
    // The head as a 32-bit word, whatever room its nodes are of.
    uint32_t HeadWord() const { return SlotListHeadWord(m_head); }
    std::size_t Count() const;

private:
    SlotInfo* take();
    void give(SlotInfo* node);
    void clear();
    bool pushFront(const SlotRecord& record);
    bool isOfRoom(uint32_t commId) const { return m_room > 0 && static_cast<int32_t>(commId) == m_room; }

    SlotInfo* m_pool = nullptr;
    SlotInfo* m_free = nullptr;  // free nodes chained through next
    SlotInfo* m_head = nullptr;
    int32_t m_room = -6;             // the room the nodes are taken for; none yet
    bool m_nodesOfLeftRoom = false;  // the nodes held are of a room left since
};
