/*
 * Guards a vertex buffer's bytes with a lock flag and keeps the byte ranges the device reports as
 * drawn. A no-overwrite lock must miss every such range, while any other lock clears the list;
 * Lock, Unlock and noteDrawn share one mutex.
 */
#include "platform/d3d8/Direct3DVertexBuffer8.h"

#include "platform/d3d8/Direct3DDevice8.h"

namespace d3d8 {

Direct3DVertexBuffer8::Direct3DVertexBuffer8(Direct3DDevice8* device, uint32_t length, uint32_t usage, uint32_t fvf,
                                             Pool pool)
    : Unknown(true), m_device(device), m_usage(usage), m_fvf(fvf), m_pool(pool), m_bytes(length, 0) {}

Direct3DVertexBuffer8::~Direct3DVertexBuffer8() {
    if (m_device) m_device->vertexBufferGone(this);
}

HRESULT Direct3DVertexBuffer8::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    std::lock_guard guard(m_guard);
    if (!data) return kErrInvalidCall;
    if (m_locked) {
        recordMisuse(Misuse::SecondLock, "vertex buffer locked twice");
        return kErrInvalidCall;
    }
    // A size of 0 means up to the end: offset 256 in a 1024-byte buffer locks 768 bytes.
    if (size == 0) size = static_cast<uint32_t>(m_bytes.size()) - offset;
    // Comparing size with the room left, rather than offset plus size with the length, keeps the
    // sum from overflowing.
    if (offset > m_bytes.size() || size > m_bytes.size() - offset) {
        recordMisuse(Misuse::BadArgument, "vertex buffer lock beyond its end");
        return kErrInvalidCall;
    }
    if (flags & LockNoOverwrite) {
        for (const auto& [begin, end] : m_drawn) {
            // Ranges are half-open: after bytes 0 to 96 were drawn, a 64-byte lock at 64 overlaps,
            // one at 96 does not.
            if (offset < end && begin < offset + size) {
                recordMisuse(Misuse::OverwriteOfDrawnVertices, "no-overwrite lock over vertices drawn since the last plain lock");
                return kErrInvalidCall;
            }
        }
    } else {
        m_drawn.clear();  // a plain or discarding lock waits for (or renames) the drawn data
    }
    *data = m_bytes.data() + offset;
    m_locked = true;
    return kOk;
}

HRESULT Direct3DVertexBuffer8::Unlock() {
    std::lock_guard guard(m_guard);
    if (!m_locked) {
        recordMisuse(Misuse::UnlockWithoutLock, "vertex buffer unlocked without a lock");
        return kErrInvalidCall;
    }
    m_locked = false;
    return kOk;
}

void Direct3DVertexBuffer8::noteDrawn(std::size_t begin, std::size_t end) {
    std::lock_guard guard(m_guard);
    m_drawn.emplace_back(begin, end);
}

}  // namespace d3d8
