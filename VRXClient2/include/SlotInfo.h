// One node of a room's slot list as the game walks it (32 bytes). The room notifications
// hand the list's head to the game in the channel record's reserved word (entry byte
// 316, record byte 320) as a 32-bit value: the nodes lie below 2 GiB, and
// SlotListHead turns the word back into a pointer. The nodes belong to the library;
// read them only during the notification.
#pragma once

#include <cstddef>
#include <cstdint>

struct SlotInfo {
    uint32_t commId;
    uint32_t userId;
    uint32_t slot;
    uint16_t flag;  // non-zero: taken; 0: given back
    SlotInfo* next;      // null at the end
    SlotInfo* previous;  // null at the head
};
static_assert(sizeof(SlotInfo) == 32);
static_assert(offsetof(SlotInfo, flag) == 12);
static_assert(offsetof(SlotInfo, next) == 16);
static_assert(offsetof(SlotInfo, previous) == 24);

inline SlotInfo* SlotListHead(uint32_t word)
{
    return reinterpret_cast<SlotInfo*>(static_cast<uintptr_t>(word));
}

inline uint32_t SlotListHeadWord(const SlotInfo* head)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head));
}
