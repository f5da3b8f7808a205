// The queues between the library's threads, on the library's queue class: each element
// is one pointer-sized cell holding an item the queue owns while it is queued. Taking an
// item out hands it to the taker; what is still queued when a queue goes is freed with
// it. The queues are locked internally, so a producer appends without another lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cQ.h"

template <typename Item>
class ItemQueue : public cQ {
public:
    ItemQueue() : cQ(&kConfig) {}
    ~ItemQueue() override { Clear(); }

    // False (and the item freed) when no node or no cell could be allocated.
    bool Push(std::unique_ptr<Item> item, const char* hint)
    {
        Item* raw = item.get();
        // The lock (re-entrant) is held across the append, so that a failed copy noted by
        // MakeElement is this push's. The queue keeps a node whose copy failed, with a
        // null element; it goes again, or the item would be lost and the node read.
        Lock();
        m_copyFailed = false;
        bool queued = Append(&raw, hint) == 1;
        if (queued && m_copyFailed) {
            EmptyCell empty;
            RemoveByKey(&raw, &empty);
            queued = false;
        }
        Unlock();
        if (queued)
            item.release();
        return queued;
    }
    // The head item, null when the queue is empty.
    std::unique_ptr<Item> TakeHead()
    {
        Item* raw = nullptr;
        return Pop(nullptr, &raw) == 1 ? std::unique_ptr<Item>(raw) : nullptr;
    }
    void Clear()
    {
        while (TakeHead()) {
        }
    }

protected:
    static Item* ItemIn(const void* cell) { return *static_cast<Item* const*>(cell); }

    void* MakeElement(const void* source, const char* hint) override
    {
        void* cell = cQ::MakeElement(source, hint);
        m_copyFailed = cell == nullptr;
        return cell;
    }

private:
    // Matches the node whose cell could not be made.
    struct EmptyCell : cQKeyCriteria {
        int32_t Test(const void*, void* element) override { return element == nullptr ? 1 : 0; }
    };

    static constexpr cQConfig kConfig{kPointerElementSize, 0, 0, 1};
    bool m_copyFailed = false;  // guarded by the queue's lock
};

struct SendItem;

// Which queued sends belong together: one server incarnation and comm id (every comm id
// with `anyCommId`). With `otherThan` set the key matches instead every item whose
// server incarnation is not in that list.
struct SendKey {
    uint64_t incarnation = 0;
    uint32_t commId = 0;
    const std::vector<uint64_t>* otherThan = nullptr;
    bool anyCommId = false;
};

// A send queue (system or game), searchable by SendKey.
class SendQueue : public ItemQueue<SendItem> {
public:
    // True while an item of the key is queued.
    bool Holds(const SendKey& key) { return Find(&key) == 1; }
    // Takes out and frees every item of the key; returns how many.
    int Discard(const SendKey& key);
    // Takes out the first item of a server whose incarnation is not in `waiting`; null
    // when there is none.
    std::unique_ptr<SendItem> TakeFirstOtherThan(const std::vector<uint64_t>& waiting);

    int32_t Compare(const void* key, const void* element) override;
};
