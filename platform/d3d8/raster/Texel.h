// Reading texels of every texture format the driver offers, as ARGB 8888.
#pragma once

#include <cstdint>

#include "platform/d3d8/Direct3DSurface8.h"

namespace d3d8::raster {

// Texel index i of a row or column of `size` under an addressing mode.
inline int addressTexel(int i, int size, uint32_t mode) {
    switch (mode) {
    case TaddressClamp: case TaddressBorder: return i < 0 ? 0 : i >= size ? size - 1 : i;
    case TaddressMirror: {
        const int period = 2 * size;
        const int m = ((i % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    default:
        // Power-of-two sizes wrap with a mask.
        return (size & (size - 1)) == 0 ? i & (size - 1) : ((i % size) + size) % size;
    }
}

// Texel (x, y) of a level, both inside it. `palette` serves P8 (null: black).
uint32_t fetchTexel(const Direct3DSurface8& level, int x, int y, const PaletteEntry* palette);

// A bump-map texel: the signed offsets du and dv in -1..1 and the luminance in 0..1
// (1 for formats without one). Texels of other formats read as no offset.
struct BumpTexel {
    float du, dv, luminance;
};
BumpTexel fetchBump(const Direct3DSurface8& level, int x, int y);

}  // namespace d3d8::raster
