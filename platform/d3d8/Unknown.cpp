/*
 * Counts references atomically; Release never goes below zero, recording a misuse instead, and
 * deletes the object when the last reference goes and m_ownedByCaller is set.
 */
#include "platform/d3d8/Unknown.h"

namespace d3d8 {

uint32_t Unknown::AddRef() { return ++m_references; }

uint32_t Unknown::Release() {
    uint32_t current = m_references.load();
    do {
        if (current == 0) {
            recordMisuse(Misuse::ReleaseBelowZero, "Release of an object that holds no reference");
            return 0;
        }
    } while (!m_references.compare_exchange_weak(current, current - 1));
    if (current == 1 && m_ownedByCaller) delete this;
    return current - 1;
}

}  // namespace d3d8
