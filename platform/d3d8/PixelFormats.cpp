/*
 * Converts colours between ARGB 8888 and the 16- and 32-bit target words, and depth between a 0..1
 * float and the depth bits of each depth format, with stencil packed below the depth. Packing cuts
 * low bits; unpacking widens channels by bit replication, so full scale survives a round trip.
 */
#include "platform/d3d8/PixelFormats.h"

#include <algorithm>
#include <cmath>

namespace d3d8 {
namespace {

// Example with 5 bits: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
uint32_t expand(uint32_t value, int bits) {
    // Replicate the top bits into the low ones, so full scale stays full scale.
    uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

}  // namespace

uint32_t packColour(Format format, uint32_t argb) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    // Example: 0x00FF8040 gives red 31, green 32 and blue 8, so 0xFC08.
    case FmtR5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case FmtX1R5G5B5: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case FmtA1R5G5B5: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case FmtA4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    case FmtX8R8G8B8: return argb & 0x00FFFFFFu;
    // A8R8G8B8 and every other unlisted format pass the word through unchanged.
    default: return argb;
    }
}

uint32_t unpackColour(Format format, uint32_t p) {
    switch (format) {
    case FmtR5G6B5:
        return 0xFF000000u | expand((p >> 11) & 31, 5) << 16 | expand((p >> 5) & 63, 6) << 8 | expand(p & 31, 5);
    case FmtX1R5G5B5:
        return 0xFF000000u | expand((p >> 10) & 31, 5) << 16 | expand((p >> 5) & 31, 5) << 8 | expand(p & 31, 5);
    case FmtA1R5G5B5:
        return ((p >> 15) ? 0xFF000000u : 0) | expand((p >> 10) & 31, 5) << 16 | expand((p >> 5) & 31, 5) << 8 |
               expand(p & 31, 5);
    case FmtA4R4G4B4:
        return expand((p >> 12) & 15, 4) << 24 | expand((p >> 8) & 15, 4) << 16 | expand((p >> 4) & 15, 4) << 8 |
               expand(p & 15, 4);
    case FmtX8R8G8B8: case FmtR8G8B8: return 0xFF000000u | (p & 0xFFFFFFu);
    default: return p;
    }
}

uint32_t packDepth(Format format, float z) {
    // Example for D16: z 0.5 gives 32767.5 + 0.5, so 32768, and z 2 is clamped to 65535; a format
    // with no depth bits has scale 0 and packs 0.
    const double clamped = std::clamp(static_cast<double>(z), 0.0, 1.0);
    const int bits = depthBits(format);
    const double scale = bits >= 32 ? 4294967295.0 : static_cast<double>((1ull << bits) - 1);
    return static_cast<uint32_t>(static_cast<int64_t>(clamped * scale + 0.5));  // rounded, as the span loops do
}

float unpackDepth(Format format, uint32_t depth) {
    const int bits = depthBits(format);
    const double scale = bits >= 32 ? 4294967295.0 : static_cast<double>((1ull << bits) - 1);
    return static_cast<float>(depth / scale);
}

uint32_t packDepthStencil(Format format, uint32_t depth, uint32_t stencil) {
    switch (format) {
    // Depth sits above the stencil: D24S8 with stencil 0x1FF keeps only 0xFF, and D24X8 leaves the
    // low byte zero.
    case FmtD15S1: return depth << 1 | (stencil & 1);
    case FmtD24S8: return depth << 8 | (stencil & 0xFF);
    case FmtD24X8: return depth << 8;
    case FmtD24X4S4: return depth << 8 | (stencil & 0xF);
    default: return depth;
    }
}

uint32_t depthOf(Format format, uint32_t word) {
    switch (format) {
    case FmtD15S1: return word >> 1;
    // Inverse of the packing: the D24S8 word 0x12345678 has depth 0x123456.
    case FmtD24S8: case FmtD24X8: case FmtD24X4S4: return word >> 8;
    default: return word;
    }
}

uint32_t stencilOf(Format format, uint32_t word) {
    switch (format) {
    case FmtD15S1: return word & 1;
    case FmtD24S8: return word & 0xFF;
    case FmtD24X4S4: return word & 0xF;
    default: return 0;
    }
}

}  // namespace d3d8
