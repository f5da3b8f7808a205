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
        // The copy is made first, here, and handed to the append through this thread's
        // slot: a copy that cannot be made queues nothing, whatever other threads append
        // meanwhile, and needs no lock of the queue's (a queue may have none).
        void* copy = MakeElement(element, hint);
        if (element && !copy)
            return 0;
        t_made = MadeCopy{true, copy};
        const int32_t appended = Append(element, hint);
        const bool used = !t_made.pending;
        t_made = MadeCopy{false, nullptr};
        if (!used)
            DeleteElement(copy);  // no node could be made: the copy was never queued
        return appended == 1 && used ? 1 : 0;
    }

protected:
    void* MakeElement(const void* source, const char* hint) override
    {
        if (t_made.pending) {
            t_made.pending = false;
            return t_made.copy;
        }
        return cQ::MakeElement(source, hint);
    }

private:
    // The copy AppendCopied made, until its append takes it.
    struct MadeCopy {
        bool pending;  // thread-local storage starts zeroed: nothing pending
        void* copy;
    };
    static inline thread_local MadeCopy t_made;
};
