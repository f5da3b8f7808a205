// A queue whose append can tell that the element's copy could not be made. The queue class
// keeps a node with a null element then and reports it appended, so an element handed over
// that way would be lost, and the null (or a stale pointer) read in its place later.
#pragma once

#include <cstdint>

#include "cQ.h"

class CheckedQueue : public cQ {
public:
    using cQ::cQ;

    // 1 when the element was appended with its copy; 0 when no node or no copy could be
    // made, and nothing was queued.
    int32_t AppendCopied(const void* element, const char* hint = nullptr)
    {
        // Held across the append (the lock is re-entrant), so that a failed copy noted by
        // MakeElement is this append's; its node goes again.
        Lock();
        m_copyFailed = false;
        int32_t appended = Append(element, hint);
        if (appended == 1 && m_copyFailed) {
            EmptyCell empty;
            RemoveByKey(element, &empty);
            appended = 0;
        }
        Unlock();
        return appended;
    }

protected:
    void* MakeElement(const void* source, const char* hint) override
    {
        void* copy = cQ::MakeElement(source, hint);
        m_copyFailed = source && !copy;
        return copy;
    }

private:
    // Matches the node whose copy could not be made.
    struct EmptyCell : cQKeyCriteria {
        int32_t Test(const void*, void* element) override { return element == nullptr ? 1 : 0; }
    };

    bool m_copyFailed = false;  // guarded by the queue's lock
};
