/*
 * Sizes, zero-fills and locks a surface's pixel buffer, using the per-format tables (bytes per
 * pixel, depth and stencil bits) that sizing and pixel packing rely on. The constructor fixes
 * pitch and row count once, from whole pixels plus row padding or from 4x4 blocks. LockRect hands
 * out a pointer into the buffer and sets the flag UnlockRect clears; both take the surface's
 * mutex, and a second lock or a stray unlock fails and is recorded as misuse.
 */
#include "platform/d3d8/Direct3DSurface8.h"

namespace d3d8 {

// Returns 0 for block-compressed and unlisted formats, so a non-block surface of such a format
// gets a pitch of only the row padding.
int bytesPerPixel(Format format) {
    switch (format) {
    case FmtP8: return 1;
    case FmtR5G6B5: case FmtX1R5G5B5: case FmtA1R5G5B5: case FmtA4R4G4B4: case FmtX4R4G4B4:
    case FmtV8U8: case FmtL6V5U5: case FmtD16: case FmtD15S1:
        return 2;
    case FmtR8G8B8: return 3;
    case FmtA8R8G8B8: case FmtX8R8G8B8: case FmtX8L8V8U8: case FmtD32: case FmtD24S8: case FmtD24X8: case FmtD24X4S4:
        return 4;
    default: return 0;
    }
}

bool isBlockCompressed(Format format) { return format == FmtDxt1 || format == FmtDxt3; }

bool isDepthFormat(Format format) {
    return format == FmtD16 || format == FmtD15S1 || format == FmtD32 || format == FmtD24S8 || format == FmtD24X8 ||
           format == FmtD24X4S4;
}

int stencilBits(Format format) {
    switch (format) {
    case FmtD15S1: return 1;
    case FmtD24S8: return 8;
    case FmtD24X4S4: return 4;
    default: return 0;
    }
}

int depthBits(Format format) {
    switch (format) {
    case FmtD16: return 16;
    case FmtD15S1: return 15;
    case FmtD32: return 32;
    case FmtD24S8: case FmtD24X8: case FmtD24X4S4: return 24;
    default: return 0;
    }
}

Direct3DSurface8::Direct3DSurface8(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool,
                                   int pitchPadding)
    : Unknown(false), m_width(width), m_height(height), m_format(format), m_usage(usage), m_pool(pool) {
    if (isBlockCompressed(format)) {
        // Example: a 10x10 DXT1 surface has 3 blocks across, a 24-byte pitch and 3 block rows;
        // DXT3 blocks take 16 bytes, so its pitch is 48.
        const uint32_t blocks = (width + 3) / 4;
        m_pitch = static_cast<int>(blocks * (format == FmtDxt1 ? 8 : 16));
        m_rows = static_cast<int>((height + 3) / 4);
    } else {
        m_pitch = static_cast<int>(width) * bytesPerPixel(format) + pitchPadding;
        m_rows = static_cast<int>(height);
    }
    m_pixels.assign(static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(m_rows), 0);
}

HRESULT Direct3DSurface8::GetDesc(SurfaceDesc* d) const {
    if (!d) return kErrInvalidCall;
    *d = SurfaceDesc{m_format, RtypeSurface, m_usage, m_pool, static_cast<uint32_t>(m_pixels.size()), 0, m_width, m_height};
    return kOk;
}

HRESULT Direct3DSurface8::LockRect(LockedRect* locked, const Rect* rect, uint32_t) {
    std::lock_guard guard(m_lockGuard);
    if (!locked) return kErrInvalidCall;
    if (m_locked) {
        recordMisuse(Misuse::SecondLock, "surface locked twice");
        return kErrInvalidCall;
    }
    std::size_t offset = 0;
    if (rect) {
        // Right and bottom are exclusive and may not pass width and height; an empty or
        // out-of-range rect fails without a misuse record.
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(m_width) ||
            rect->bottom > static_cast<int32_t>(m_height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return kErrInvalidCall;
        // Compressed offsets count whole blocks: top 8, left 4 in DXT1 starts two block rows down
        // and 8 bytes in.
        if (isBlockCompressed(m_format))
            offset = static_cast<std::size_t>(rect->top / 4) * m_pitch + (rect->left / 4) * (m_format == FmtDxt1 ? 8 : 16);
        else
            offset = static_cast<std::size_t>(rect->top) * m_pitch + rect->left * bytesPerPixel(m_format);
    }
    locked->pitch = m_pitch;
    locked->bits = m_pixels.data() + offset;
    m_locked = true;
    return kOk;
}

HRESULT Direct3DSurface8::UnlockRect() {
    std::lock_guard guard(m_lockGuard);
    if (!m_locked) {
        recordMisuse(Misuse::UnlockWithoutLock, "surface unlocked without a lock");
        return kErrInvalidCall;
    }
    m_locked = false;
    return kOk;
}

}  // namespace d3d8
