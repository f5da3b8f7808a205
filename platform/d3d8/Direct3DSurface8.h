// A surface: a block of pixels (or 4x4 blocks) with a pitch, owned by a swap chain, a
// depth buffer or a texture level.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/d3d8/Unknown.h"

namespace d3d8 {

class D3D8_API Direct3DSurface8 final : public Unknown {
public:
    Direct3DSurface8(uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool, int pitchPadding);

    HRESULT GetDesc(SurfaceDesc* description) const;
    HRESULT LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect();

    // For the device, the rasteriser and tests.
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    Format format() const { return m_format; }
    int pitch() const { return m_pitch; }
    uint8_t* bits() { return m_pixels.data(); }
    const uint8_t* bits() const { return m_pixels.data(); }
    std::size_t byteSize() const { return m_pixels.size(); }
    bool locked() const { return m_locked; }
    // Exchanges the pixels with another surface of the same shape (page flip).
    void swapPixels(Direct3DSurface8& other) { m_pixels.swap(other.m_pixels); }

private:
    uint32_t m_width, m_height;
    Format m_format;
    uint32_t m_usage;
    Pool m_pool;
    int m_pitch;
    int m_rows;  // pixel rows, or block rows of a compressed format
    std::vector<uint8_t> m_pixels;
    bool m_locked = false;
    std::mutex m_lockGuard;
};

}  // namespace d3d8
