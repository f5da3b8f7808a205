/*
 * Decodes single texels of a texture level into a packed ARGB 8888 word, and bump-map texels into
 * signed float offsets plus luminance. For DXT1 and DXT3, fetchTexel finds the 4×4 block holding
 * the texel. dxtColour then picks one of the block's two RGB565 end colours or a blend of them.
 * DXT3 adds a 4-bit alpha from the block's first 8 bytes. Palettised texels are looked up in the
 * given palette. Other formats are read raw and unpacked, and callers must pass coordinates inside
 * the level.
 */
#include "platform/d3d8/raster/Texel.h"

#include <cstring>

#include "platform/d3d8/PixelFormats.h"

namespace d3d8::raster {
namespace {

uint32_t rgb565ToArgb(uint16_t c) { return unpackColour(FmtR5G6B5, c); }

// Weighted average of each byte, truncated. For example, weights 2:1 of 255 and 0 give 510 / 3 =
// 170. The alpha byte is mixed too, but callers overwrite it.
uint32_t mix(uint32_t a, uint32_t b, int wa, int wb, int total) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / total) << shift;
    }
    return out;
}

// Colour of texel (x, y) inside a DXT block: DXT1 with its 1-bit alpha, or the colour
// half of a DXT3 block.
uint32_t dxtColour(const uint8_t* block, int x, int y, bool dxt1) {
    uint16_t c0, c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    const uint32_t a = rgb565ToArgb(c0), b = rgb565ToArgb(c1);
    // One byte per block row, two bits per texel, with x 0 in the lowest bits.
    const uint32_t bits = block[4 + y];
    const int code = (bits >> (2 * x)) & 3;
    // Four-colour mode, used always for DXT3 and for DXT1 when c0 > c1: the two extra codes lie a
    // third and two thirds of the way between the end colours.
    if (!dxt1 || c0 > c1) {
        switch (code) {
        case 0: return a;
        case 1: return b;
        case 2: return mix(a, b, 2, 1, 3) | 0xFF000000u;
        default: return mix(a, b, 1, 2, 3) | 0xFF000000u;
        }
    }
    // Three-colour DXT1 mode (c0 <= c1): code 2 is the midpoint and code 3 is fully transparent.
    switch (code) {
    case 0: return a;
    case 1: return b;
    case 2: return mix(a, b, 1, 1, 2) | 0xFF000000u;
    default: return 0;  // transparent black
    }
}

}  // namespace

uint32_t fetchTexel(const Direct3DSurface8& level, int x, int y, const PaletteEntry* palette) {
    const Format format = level.format();
    if (isBlockCompressed(format)) {
        const int blockBytes = format == FmtDxt1 ? 8 : 16;
        // The pitch counts bytes per row of blocks, so the block row is y / 4 and the column x / 4
        // times the block size.
        const uint8_t* block = level.bits() + static_cast<std::size_t>(y / 4) * level.pitch() + (x / 4) * blockBytes;
        if (format == FmtDxt1) return dxtColour(block, x % 4, y % 4, true);
        const uint32_t colour = dxtColour(block + 8, x % 4, y % 4, false);
        // DXT3 alpha takes two bytes per texel row and 4 bits per texel, even x in the low nibble.
        // Multiplying by 17 stretches 0..15 to 0..255.
        const uint32_t alphaBits = (block[(y % 4) * 2 + (x % 4) / 2] >> (4 * (x % 2))) & 0xF;
        return (colour & 0xFFFFFFu) | (alphaBits * 17) << 24;
    }
    const int bytes = bytesPerPixel(format);
    const uint8_t* at = level.bits() + static_cast<std::size_t>(y) * level.pitch() + x * bytes;
    uint32_t word = 0;
    std::memcpy(&word, at, static_cast<std::size_t>(bytes));
    switch (format) {
    case FmtP8: {
        if (!palette) return 0xFF000000u;
        const PaletteEntry& e = palette[word & 0xFF];
        // The palette entry's flags byte becomes alpha.
        return static_cast<uint32_t>(e.flags) << 24 | e.red << 16 | e.green << 8 | e.blue;
    }
    case FmtR8G8B8: return 0xFF000000u | word;
    case FmtA8R8G8B8: return word;
    case FmtV8U8: case FmtL6V5U5: case FmtX8L8V8U8: return 0xFF000000u | (word & 0xFFFFFFu);  // bump data as colour
    default: return unpackColour(format, word);
    }
}

BumpTexel fetchBump(const Direct3DSurface8& level, int x, int y) {
    const Format format = level.format();
    const int bytes = bytesPerPixel(format);
    // Formats without bump data return zero offset and full luminance.
    if (format != FmtV8U8 && format != FmtL6V5U5 && format != FmtX8L8V8U8) return {0, 0, 1};
    uint32_t word = 0;
    std::memcpy(&word, level.bits() + static_cast<std::size_t>(y) * level.pitch() + x * bytes,
                static_cast<std::size_t>(bytes));
    // Sign-extends a two's-complement field. For example, 8-bit 0xFF is -1 and 0x80 is -128, which
    // divides to -1.0.
    auto signedBits = [](uint32_t value, int bits) {
        const int v = static_cast<int>(value & ((1u << bits) - 1));
        return v >= (1 << (bits - 1)) ? v - (1 << bits) : v;
    };
    switch (format) {
    case FmtV8U8: return {signedBits(word, 8) / 128.0f, signedBits(word >> 8, 8) / 128.0f, 1.0f};
    case FmtL6V5U5:
        // L6V5U5: 5-bit signed offsets divided by 16, then a 6-bit luminance from bit 10 divided
        // by 63.
        return {signedBits(word, 5) / 16.0f, signedBits(word >> 5, 5) / 16.0f, static_cast<float>(word >> 10 & 63) / 63.0f};
    default:
        return {signedBits(word, 8) / 128.0f, signedBits(word >> 8, 8) / 128.0f,
                static_cast<float>(word >> 16 & 0xFF) / 255.0f};
    }
}

}  // namespace d3d8::raster
