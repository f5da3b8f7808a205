/*
 * Holds the slot list as a doubly linked chain of nodes taken from a fixed pool of kCapacity
 * nodes, allocated once by the constructor in low memory. Free nodes are chained singly through
 * next. Update and Replace take nodes from the free chain and give them back, and every freed node
 * is zeroed. MoveTo only marks the nodes held as a left room's; DropLeft or Clear frees them
 * later.
 */
#include "VRXClient2/SlotList.h"

#include <new>

#include "platform/LowMemory.h"

SlotList::SlotList()
{
    // If the allocation fails the free chain stays empty, so every pushFront fails and Update
    // reports Full.
    m_pool = static_cast<SlotInfo*>(platform::allocateLowMemory(kCapacity * sizeof(SlotInfo)));
    if (!m_pool)
        return;
    for (std::size_t i = 0; i < kCapacity; ++i) {
        // Each node is built in place and pushed onto the free chain, so the last node of the pool
        // is taken first.
        SlotInfo* node = new (&m_pool[i]) SlotInfo{};
        node->next = m_free;
        m_free = node;
    }
}

// The pool is freed as raw memory; the nodes are not destroyed one by one.
SlotList::~SlotList() { platform::freeLowMemory(m_pool, kCapacity * sizeof(SlotInfo)); }

SlotInfo* SlotList::take()
{
    SlotInfo* node = m_free;
    if (node)
        m_free = node->next;
    return node;
}

// The node is zeroed before it is chained, so a freed node holds no user data.
void SlotList::give(SlotInfo* node)
{
    *node = SlotInfo{};
    node->next = m_free;
    m_free = node;
}

void SlotList::clear()
{
    while (SlotInfo* node = m_head) {
        m_head = node->next;
        give(node);
    }
}

// New nodes go in at the head, so Replace with records A, B, C leaves the list as C, B, A.
bool SlotList::pushFront(const SlotRecord& record)
{
    SlotInfo* node = take();
    if (!node)
        return false;
    node->commId = record.words[0];
    node->userId = record.words[1];
    node->slot = record.words[2];
    node->flag = record.value;
    node->previous = nullptr;
    node->next = m_head;
    if (m_head)
        m_head->previous = node;
    m_head = node;
    return true;
}

std::size_t SlotList::Count() const
{
    std::size_t count = 0;
    for (const SlotInfo* node = m_head; node; node = node->next)
        ++count;
    return count;
}

// The left-room mark is set only when nodes are held, so an empty list moves rooms without a later
// drop.
void SlotList::MoveTo(int32_t commId)
{
    m_room = commId;
    if (m_head)
        m_nodesOfLeftRoom = true;
}

bool SlotList::DropLeft()
{
    if (!m_nodesOfLeftRoom)
        return false;
    m_nodesOfLeftRoom = false;
    return Clear();
}

uint32_t SlotList::HeadWordFor(int32_t commId) const
{
    // A null word is returned unless commId is positive, matches the list's room, and the nodes
    // held are not a left room's.
    return commId > 0 && commId == m_room && !m_nodesOfLeftRoom ? HeadWord() : 0;
}

SlotList::Change SlotList::Update(const SlotRecord& record)
{
    if (m_nodesOfLeftRoom || !isOfRoom(record.words[0]))
        return Change::Ignored;
    SlotInfo* node = m_head;
    while (node && node->userId != record.words[1])
        node = node->next;
    // A nonzero value means a taken slot. For a user already listed it is a duplicate and the node
    // is left as it is.
    if (node && record.value != 0)
        return Change::Duplicate;
    if (node) {
        if (node->previous)
            node->previous->next = node->next;
        else
            m_head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        give(node);
        return Change::Deleted;
    }
    // A give-back for a user who is not listed changes nothing.
    if (record.value == 0)
        return Change::Ignored;
    return pushFront(record) ? Change::Added : Change::Full;
}

void SlotList::Replace(const SlotRecord* records, uint32_t count, bool& cleared, bool& refused,
                       std::vector<uint32_t>& added)
{
    cleared = refused = false;
    if (count == 0)
        return;
    // Only the first record's room decides refusal. Records after it are filtered one by one
    // below.
    if (m_nodesOfLeftRoom || !isOfRoom(records[0].words[0])) {
        refused = true;
        return;
    }
    cleared = Clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (!isOfRoom(records[i].words[0]))
            continue;
        // When the pool runs out the loop stops. Later records are neither added nor reported in
        // added.
        if (!pushFront(records[i]))
            break;
        added.push_back(records[i].words[1]);
    }
}

// The left-room mark is cleared even when the list was already empty.
bool SlotList::Clear()
{
    const bool hadNodes = m_head != nullptr;
    clear();
    m_nodesOfLeftRoom = false;
    return hadNodes;
}
