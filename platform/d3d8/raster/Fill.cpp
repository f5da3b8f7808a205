#include <algorithm>
#include <cstring>

#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/raster/Rasterizer.h"

namespace d3d8::raster {
namespace {

void storePixel(uint8_t* at, int bytes, uint32_t value) {
    switch (bytes) {
    case 1: *at = static_cast<uint8_t>(value); break;
    case 2: { const auto v = static_cast<uint16_t>(value); std::memcpy(at, &v, 2); break; }
    case 3: at[0] = static_cast<uint8_t>(value); at[1] = static_cast<uint8_t>(value >> 8); at[2] = static_cast<uint8_t>(value >> 16); break;
    default: std::memcpy(at, &value, 4); break;
    }
}

uint32_t loadPixel(const uint8_t* at, int bytes) {
    switch (bytes) {
    case 1: return *at;
    case 2: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case 3: return at[0] | at[1] << 8 | at[2] << 16;
    default: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    }
}

bool clip(const Direct3DSurface8& s, Rect& r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<int32_t>(s.width()));
    r.bottom = std::min(r.bottom, static_cast<int32_t>(s.height()));
    return r.left < r.right && r.top < r.bottom;
}

}  // namespace

void fillColour(Direct3DSurface8& surface, const Rect& area, uint32_t argb) {
    Rect r = area;
    if (!clip(surface, r)) return;
    const int bytes = bytesPerPixel(surface.format());
    const uint32_t word = packColour(surface.format(), argb);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = surface.bits() + static_cast<std::size_t>(y) * surface.pitch();
        for (int x = r.left; x < r.right; ++x) storePixel(row + x * bytes, bytes, word);
    }
}

void fillDepthStencil(Direct3DSurface8& surface, const Rect& area, bool depth, float z, bool stencil, uint32_t value) {
    Rect r = area;
    if (!clip(surface, r)) return;
    const Format format = surface.format();
    const int bytes = bytesPerPixel(format);
    const uint32_t newDepth = packDepth(format, z);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = surface.bits() + static_cast<std::size_t>(y) * surface.pitch();
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t old = loadPixel(row + x * bytes, bytes);
            const uint32_t d = depth ? newDepth : depthOf(format, old);
            const uint32_t s = stencil ? value : stencilOf(format, old);
            storePixel(row + x * bytes, bytes, packDepthStencil(format, d, s));
        }
    }
}

}  // namespace d3d8::raster
