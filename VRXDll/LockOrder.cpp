#include "LockOrder.h"

#include <algorithm>
#include <vector>

#include "VRXAssert.h"

namespace {
// The locks this thread holds, in the order it took them (re-entries included).
thread_local std::vector<const OrderedLock*> t_held;
}  // namespace

void OrderedLock::enter()
{
#ifndef NDEBUG
    if (!heldByMe()) {
        for (const OrderedLock* held : t_held) {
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
    const auto found = std::find(t_held.rbegin(), t_held.rend(), this);
    if (found != t_held.rend())
        t_held.erase(std::next(found).base());
    m_section.leave();
}

void OrderedLock::noteTaken() { t_held.push_back(this); }

bool OrderedLock::heldByMe() const { return std::find(t_held.begin(), t_held.end(), this) != t_held.end(); }

int HighestHeldLockRank()
{
    int highest = 0;
    for (const OrderedLock* held : t_held)
        highest = std::max(highest, static_cast<int>(held->rank()));
    return highest;
}
