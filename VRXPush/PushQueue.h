// The queue class as VRXPush uses it: a cQ whose own compare and visit are never meant to
// be reached (queues that are searched or walked bring their own), so reaching them is
// reported as a failed assertion.
#pragma once

#include "VRXDll/CheckedQueue.h"

class PushQueue : public CheckedQueue {
public:
    using CheckedQueue::CheckedQueue;
    int32_t Compare(const void* key, const void* element) override;
    int32_t Visit(void* element, int32_t index, uint32_t mark, void* argument) override;
};
