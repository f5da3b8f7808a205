/*
 * Fills a clipped rectangle of a surface either with one packed colour or with depth and stencil
 * values. Both entry points first clip the area to the surface; an empty result does nothing. They
 * then derive a single pixel word from the surface format and hand each row to fillRow.
 * fillDepthStencil uses fillRow only when every pixel gets the same word. When only one of depth
 * or stencil changes, it reads each pixel and repacks it so the other half is kept. storePixel and
 * loadPixel move the low 1 to 4 bytes of a word, least significant byte first.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/raster/Rasterizer.h"

namespace d3d8::raster {
namespace {

// Writes the low `bytes` bytes of `value`. The 3-byte case stores byte by byte because no 24-bit
// type exists. Any size other than 1, 2 or 3 writes a full 4 bytes.
void storePixel(uint8_t* at, int bytes, uint32_t value) {
    switch (bytes) {
    case 1: *at = static_cast<uint8_t>(value); break;
    case 2: { const auto v = static_cast<uint16_t>(value); std::memcpy(at, &v, 2); break; }
    case 3: at[0] = static_cast<uint8_t>(value); at[1] = static_cast<uint8_t>(value >> 8); at[2] = static_cast<uint8_t>(value >> 16); break;
    default: std::memcpy(at, &value, 4); break;
    }
}

// Inverse of storePixel: a 3-byte pixel is assembled low byte first, and any size other than 1, 2
// or 3 reads 4 bytes.
uint32_t loadPixel(const uint8_t* at, int bytes) {
    switch (bytes) {
    case 1: return *at;
    case 2: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case 3: return at[0] | at[1] << 8 | at[2] << 16;
    default: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    }
}

// Clamps the rectangle in place to the surface bounds and reports whether any pixels remain. For
// example, left -5 and right -1 becomes left 0 and right -1, which returns false.
bool clip(const Direct3DSurface8& s, Rect& r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<int32_t>(s.width()));
    r.bottom = std::min(r.bottom, static_cast<int32_t>(s.height()));
    return r.left < r.right && r.top < r.bottom;
}

}  // namespace

void fillRow(uint8_t* row, int bytes, int count, uint32_t word) {
    if (count <= 0) return;
    if (bytes != 2 && bytes != 4) {
        for (int x = 0; x < count; ++x) storePixel(row + x * bytes, bytes, word);
        return;
    }
    // Single pixels up to an 8-byte boundary, then whole 8-byte words of the pattern; the
    // string store writes full cache lines without reading them first, plain stores do not.
    std::size_t left = static_cast<std::size_t>(count) * static_cast<std::size_t>(bytes);
    // Pixels are stored one at a time until the pointer is 8-byte aligned. If alignment is never
    // reached, as with 2-byte pixels at an odd address, this loop stores every pixel itself and
    // `left` reaches 0.
    while ((reinterpret_cast<uintptr_t>(row) & 7) != 0 && left > 0) {
        storePixel(row, bytes, word);
        row += bytes;
        left -= static_cast<std::size_t>(bytes);
    }
    // Replicates the pixel across 64 bits. A 16-bit word 0x1234 becomes 0x12341234 and then
    // 0x1234123412341234. Because the lead-in advanced by whole pixels, the pattern stays in phase
    // with pixel boundaries.
    const uint64_t half = bytes == 4 ? word : (word & 0xFFFFu) * 0x10001u;
    const uint64_t pattern = half | half << 32;
    std::size_t words = left / 8;
#if defined(__x86_64__)
    // Stores `words` copies of the pattern. The "+D" constraint writes the advanced pointer back
    // into `row`, so the tail loop continues after the last word.
    __asm__ volatile("rep stosq" : "+D"(row), "+c"(words) : "a"(pattern) : "memory");
#else
    for (; words > 0; --words, row += 8) std::memcpy(row, &pattern, 8);
#endif
    // Leftover bytes under 8. For example, 7 four-byte pixels from an aligned row give 28 bytes: 3
    // words, then one pixel here.
    for (left %= 8; left > 0; left -= static_cast<std::size_t>(bytes), row += bytes) storePixel(row, bytes, word);
}

void fillColour(Direct3DSurface8& surface, const Rect& area, uint32_t argb) {
    Rect r = area;
    if (!clip(surface, r)) return;
    const int bytes = bytesPerPixel(surface.format());
    const uint32_t word = packColour(surface.format(), argb);
    // Only the columns inside the clipped rectangle are written. The row start is y times the
    // pitch, then r.left pixels in.
    for (int y = r.top; y < r.bottom; ++y)
        fillRow(surface.bits() + static_cast<std::size_t>(y) * surface.pitch() + r.left * bytes, bytes, r.right - r.left,
                word);
}

void fillDepthStencil(Direct3DSurface8& surface, const Rect& area, bool depth, float z, bool stencil, uint32_t value) {
    Rect r = area;
    if (!clip(surface, r)) return;
    const Format format = surface.format();
    const int bytes = bytesPerPixel(format);
    const uint32_t newDepth = packDepth(format, z);
    // A single word serves every pixel when both halves change, or when depth changes and the
    // format has no stencil bits. A stencil-only fill always takes the per-pixel path below.
    if ((depth && stencil) || (depth && stencilBits(format) == 0)) {
        // Every pixel gets one word.
        const uint32_t word = packDepthStencil(format, newDepth, value);
        for (int y = r.top; y < r.bottom; ++y)
            fillRow(surface.bits() + static_cast<std::size_t>(y) * surface.pitch() + r.left * bytes, bytes,
                    r.right - r.left, word);
        return;
    }
    // Read-modify-write: the half that is not being cleared is taken from the old pixel and
    // repacked alongside the new value.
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
