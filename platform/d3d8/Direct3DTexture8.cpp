/*
 * Builds a texture's mip chain as owned surfaces and forwards per-level descriptions, surface
 * requests and locks to them, rejecting any level index past the chain. The destructor tells the
 * device the texture is gone when a device was given.
 */
#include "platform/d3d8/Direct3DTexture8.h"

#include "platform/d3d8/Direct3DDevice8.h"

namespace d3d8 {

Direct3DTexture8::Direct3DTexture8(Direct3DDevice8* device, uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t usage, Format format, Pool pool, int pitchPadding)
    : Unknown(true), m_device(device), m_format(format), m_pool(pool) {
    // Each level halves width and height, never below 1: 256x64 with four levels gives 256x64,
    // 128x32, 64x16 and 32x8; zero levels leaves the chain empty.
    for (uint32_t i = 0; i < levels; ++i) {
        m_levels.push_back(std::make_unique<Direct3DSurface8>(width, height, format, usage, pool, pitchPadding));
        m_bytes += m_levels.back()->byteSize();
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

Direct3DTexture8::~Direct3DTexture8() {
    if (m_device) m_device->textureGone(this);
}

HRESULT Direct3DTexture8::GetLevelDesc(uint32_t level, SurfaceDesc* description) const {
    if (level >= m_levels.size() || !description) return kErrInvalidCall;
    m_levels[level]->GetDesc(description);
    // The level surface describes itself as a plain surface, so the type is overwritten.
    description->type = RtypeTexture;
    return kOk;
}

HRESULT Direct3DTexture8::GetSurfaceLevel(uint32_t level, Direct3DSurface8** surface) {
    // The surface stays owned by the chain; the caller receives an extra reference to release.
    if (level >= m_levels.size() || !surface) return kErrInvalidCall;
    *surface = m_levels[level].get();
    (*surface)->AddRef();
    return kOk;
}

HRESULT Direct3DTexture8::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (level >= m_levels.size()) return kErrInvalidCall;
    return m_levels[level]->LockRect(locked, rect, flags);
}

HRESULT Direct3DTexture8::UnlockRect(uint32_t level) {
    if (level >= m_levels.size()) return kErrInvalidCall;
    return m_levels[level]->UnlockRect();
}

}  // namespace d3d8
