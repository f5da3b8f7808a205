// The queues between the library's threads, on the library's queue class: each element
// is one pointer-sized cell holding an item the queue owns while it is queued. Taking an
// item out hands it to the taker; what is still queued when a queue goes is freed with
// it. The queues are locked internally, so a producer appends without another lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CheckedQueue.h"

template <typename Item>
class ItemQueue : public CheckedQueue {
public:
    ItemQueue() : CheckedQueue(&kConfig) {}
    ~ItemQueue() override { Clear(); }

    // False (and the item freed) when no node or no cell could be allocated.
    [[nodiscard]] bool Push(std::unique_ptr<Item> item, const char* hint)
    {
        Item* raw = item.get();
        if (AppendCopied(&raw, hint) != 1)
            return false;
        item.release();
        return true;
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

private:
    static constexpr cQConfig kConfig{kPointerElementSize, 0, 0, 1};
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
