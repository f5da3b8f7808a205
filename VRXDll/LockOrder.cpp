#include "LockOrder.h"

#include <algorithm>

#include "VRXAssert.h"

namespace {
// The locks this thread holds, in the order it took them (re-entries included). A plain
// array: a thread-local with a destructor would be run at thread exit from a library
// that may have been unloaded by then. Deeper nesting than it holds is not tracked.
constexpr int kMaxHeld = 64;
struct HeldLocks {
    const OrderedLock* locks[kMaxHeld];
    int count;
    int untracked;
};
thread_local HeldLocks t_held{};

const OrderedLock* const* heldBegin() { return t_held.locks; }
const OrderedLock* const* heldEnd() { return t_held.locks + t_held.count; }
}  // namespace

void OrderedLock::enter()
{
#ifndef NDEBUG
    if (!heldByMe()) {
        for (auto it = heldBegin(); it != heldEnd(); ++it) {
            const OrderedLock* held = *it;
            if (static_cast<int>(held->rank()) > static_cast<int>(m_rank)) {
                VRX_ASSERT_FAILED("lock taken out of order", __FILE__);
                break;
            }
        }
    }
#endif
    m_section.enter();
    noteTaken();
}

bool OrderedLock::tryEnter()
{
    if (!m_section.tryEnter())
        return false;
    noteTaken();
    return true;
}

void OrderedLock::leave()
{
    if (t_held.untracked > 0) {
        --t_held.untracked;
    } else {
        for (int i = t_held.count - 1; i >= 0; --i) {
            if (t_held.locks[i] == this) {
                for (int j = i; j + 1 < t_held.count; ++j)
                    t_held.locks[j] = t_held.locks[j + 1];
                --t_held.count;
                break;
            }
        }
    }
    m_section.leave();
}

void OrderedLock::noteTaken()
{
    if (t_held.count < kMaxHeld)
        t_held.locks[t_held.count++] = this;
    else
        ++t_held.untracked;
}

bool OrderedLock::heldByMe() const { return std::find(heldBegin(), heldEnd(), this) != heldEnd(); }

int HighestHeldLockRank()
{
    int highest = 0;
    for (auto it = heldBegin(); it != heldEnd(); ++it)
        highest = std::max(highest, static_cast<int>((*it)->rank()));
    return highest;
}
