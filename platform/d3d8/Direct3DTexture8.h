// A texture: a chain of mip levels, each a surface, created by the device.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d8/Direct3DSurface8.h"

namespace d3d8 {

// A declaration is enough, since the texture keeps only a pointer to its device.
class Direct3DDevice8;

// Constructor and destructor are private with the device as friend, so only the device can
// construct a texture.
class D3D8_API Direct3DTexture8 final : public Unknown {
public:
    uint32_t GetLevelCount() const { return static_cast<uint32_t>(m_levels.size()); }
    HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* description) const;
    HRESULT GetSurfaceLevel(uint32_t level, Direct3DSurface8** surface);  // adds a reference
    HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);

    Pool pool() const { return m_pool; }
    Format format() const { return m_format; }
    std::size_t byteSize() const { return m_bytes; }
    // Out-of-range indices give null instead of failing.
    Direct3DSurface8* level(uint32_t index) const { return index < m_levels.size() ? m_levels[index].get() : nullptr; }

private:
    friend class Direct3DDevice8;
    Direct3DTexture8(Direct3DDevice8* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     Format format, Pool pool, int pitchPadding);
    ~Direct3DTexture8() override;

    // May be null; the destructor then skips the notice.
    Direct3DDevice8* m_device;
    Format m_format;
    Pool m_pool;
    // Sum of every level's buffer, row padding included.
    std::size_t m_bytes = 0;
    std::vector<std::unique_ptr<Direct3DSurface8>> m_levels;
};

}  // namespace d3d8
