#include "VRXClient2/SlotList.h"

#include <new>

#include "platform/LowMemory.h"

SlotList::SlotList()
{
    m_pool = static_cast<SlotInfo*>(platform::allocateLowMemory(kCapacity * sizeof(SlotInfo)));
    if (!m_pool)
        return;
    for (std::size_t i = 0; i < kCapacity; ++i) {
        SlotInfo* node = new (&m_pool[i]) SlotInfo{};
        node->next = m_free;
        m_free = node;
    }
}

SlotList::~SlotList() { platform::freeLowMemory(m_pool, kCapacity * sizeof(SlotInfo)); }

SlotInfo* SlotList::take()
{
    SlotInfo* node = m_free;
    if (node)
        m_free = node->next;
    return node;
}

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

SlotList::Change SlotList::Update(const SlotRecord& record, int32_t currentCommId)
{
    if (static_cast<int32_t>(record.words[0]) != currentCommId)
        return Change::Ignored;
    SlotInfo* node = m_head;
    while (node && node->userId != record.words[1])
        node = node->next;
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
    if (record.value == 0)
        return Change::Ignored;
    return pushFront(record) ? Change::Added : Change::Full;
}

void SlotList::Replace(const SlotRecord* records, uint32_t count, int32_t currentCommId, bool& cleared,
                       bool& refused, std::vector<uint32_t>& added)
{
    cleared = refused = false;
    if (m_head && count != 0) {
        if (static_cast<int32_t>(records[0].words[0]) != currentCommId) {
            refused = true;
            return;
        }
        clear();
        cleared = true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!pushFront(records[i]))
            break;
        added.push_back(records[i].words[1]);
    }
}

bool SlotList::Clear()
{
    const bool hadNodes = m_head != nullptr;
    clear();
    return hadNodes;
}
