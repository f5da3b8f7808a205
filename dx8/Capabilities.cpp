/*
 * Classifies the card by PCI vendor and device id, and condenses the device's Direct3D 8
 * capabilities into the DriverCaps word array and the driver fields beside it. The caller looks
 * the class up with cardClassOf first and passes it to readCapabilities, which uses it to switch
 * certain words off or force them on after the generic reading. Word positions are written as byte
 * offsets divided by four, matching the CapsWord enum. readCapabilities zeroes the whole record
 * first, so every word it does not set reads 0.
 */
#include "dx8/Capabilities.h"

#include <cstring>

namespace quarve {
namespace {

// An inclusive device-id range under one vendor, and the class it maps to.
struct IdRange {
    uint32_t vendor, first, last;
    int cardClass;
};

// Ranges include both ends and do not overlap within a vendor, so the order of the search does not
// change the result.
constexpr IdRange kCards[] = {
    {0x104C, 0x3D07, 0x3D07, 1},  {0x3D3D, 0x0009, 0x0009, 1},  {0x102B, 0x0520, 0x0521, 2},
    {0x12D2, 0x0018, 0x0019, 3},  {0x10DE, 0x0020, 0x0020, 4},  {0x5333, 0x883D, 0x883D, 5},
    {0x5333, 0x8A01, 0x8A01, 6},  {0x5333, 0x5631, 0x5631, 7},  {0x1039, 0x6326, 0x6326, 8},
    {0x121A, 0x0001, 0x0001, 9},  {0x121A, 0x0002, 0x0002, 10}, {0x121A, 0x0003, 0x0003, 11},
    {0x1033, 0x002A, 0x002A, 12}, {0x1033, 0x0046, 0x0046, 12}, {0x5333, 0x8A20, 0x8A21, 13},
    {0x1002, 0x4742, 0x4742, 14}, {0x1002, 0x4744, 0x4744, 14}, {0x1002, 0x4749, 0x4749, 14},
    {0x1002, 0x474D, 0x4751, 14}, {0x1002, 0x4C42, 0x4C42, 14}, {0x1002, 0x4C44, 0x4C44, 14},
    {0x1002, 0x4C47, 0x4C47, 14}, {0x1002, 0x4C49, 0x4C53, 14}, {0x1002, 0x5041, 0x50FE, 15},
    {0x1002, 0x5241, 0x52FE, 15}, {0x1002, 0x5341, 0x53FE, 15}, {0x10DE, 0x0028, 0x002F, 16},
    {0x5333, 0x8A22, 0x8A22, 17}, {0x10DE, 0x0100, 0x0103, 18}, {0x110B, 0x0004, 0x0004, 19},
    {0x003D, 0x00D1, 0x00D1, 20}, {0x8086, 0x7800, 0x7800, 20}, {0x5333, 0x9102, 0x9102, 21},
    {0x121A, 0x0004, 0x0005, 22},
};

// Copies the float's bit pattern, not its numeric value, so float capabilities can sit in the
// uint32 word array; memcpy keeps this within the aliasing rules.
uint32_t floatWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace

// Returns 0 for any unlisted pair, for example a vendor not in the table or a device id one past a
// range's last id.
int cardClassOf(uint32_t vendorId, uint32_t deviceId) {
    for (const IdRange& card : kCards)
        if (card.vendor == vendorId && deviceId >= card.first && deviceId <= card.last) return card.cardClass;
    return 0;
}

bool singleStageClass(int c) {
    return c == 1 || c == 3 || c == 5 || c == 6 || c == 7 || c == 9 || c == 12 || c == 14 || c == 19 || c == 20;
}

// Must run after the class lookup, because the class-specific corrections at the end overwrite
// words and fields set earlier in this function.
void readCapabilities(Driver& d, const d3d8::Caps& caps, int cardClass) {
    using namespace d3d8;
    uint32_t* w = d.caps.word;
    std::memset(w, 0, sizeof d.caps);
    GatheredCapabilities& g = d.gathered;

    w[0] = (caps.devCaps & DevCapsHwRasterization) ? 1 : 0;
    d.maxPrimitiveCount = caps.maxPrimitiveCount;
    const bool separate = (caps.devCaps & DevCapsSeparateTextureMemories) != 0;
    // Separate texture memories split the texture memory among the simultaneous textures. For
    // example, separate memories with 2 textures give a divisor of 2, while shared memory or a
    // single texture gives 1.
    d.textureMemoryDivisor = (separate && caps.maxSimultaneousTextures > 1) ? static_cast<int>(caps.maxSimultaneousTextures) : 1;
    g.numStages = static_cast<int>(caps.maxSimultaneousTextures);

    g.textureWidthMax = static_cast<int>(caps.maxTextureWidth);
    g.textureHeightMax = static_cast<int>(caps.maxTextureHeight);
    // Minimums and multiples of 1 are set unconditionally; only the maximum sizes come from the
    // device.
    w[132 / 4] = 1;
    w[136 / 4] = caps.maxTextureWidth;
    w[140 / 4] = 1;
    w[144 / 4] = caps.maxTextureHeight;
    w[148 / 4] = 1;
    w[156 / 4] = 1;
    // Stored as float bits through floatWord, not as an integer.
    w[192 / 4] = floatWord(static_cast<float>(caps.maxTextureRepeat));

    g.squareOnly = (caps.textureCaps & PtexSquareOnly) != 0;
    // A single power-of-two capability sets both the width and the height flag.
    g.widthPowerOf2 = g.heightPowerOf2 = (caps.textureCaps & PtexPow2) != 0;
    w[152 / 4] = g.widthPowerOf2;
    w[160 / 4] = g.heightPowerOf2;
    w[168 / 4] = g.squareOnly;

    w[kCapsIndependentUv] = (caps.textureAddressCaps & PtaddressIndependentUv) ? 1 : 0;

    w[172 / 4] = (caps.rasterCaps & RasterAntialiasEdges) ? 1 : 0;
    if (caps.rasterCaps & RasterAnisotropy) {
        w[kCapsAnisotropy] = 1;
        w[kCapsMaxAnisotropy] = caps.maxAnisotropy;
    }
    // maxAnisotropy stays 0 unless the anisotropy word was set above.
    d.maxAnisotropy = w[kCapsAnisotropy] ? caps.maxAnisotropy : 0;
    w[kCapsLodBias] = (caps.rasterCaps & RasterMipMapLodBias) ? 1 : 0;
    w[kCapsWBuffer] = (caps.rasterCaps & RasterWBuffer) ? 1 : 0;
    w[kCapsWFog] = (caps.rasterCaps & RasterWFog) ? 1 : 0;
    w[kCapsDither] = (caps.rasterCaps & RasterDither) ? 1 : 0;

    w[60 / 4] = (caps.textureCaps & PtexPerspective) ? 1 : 0;
    // These words, and the words at 88 and 112, keep the masked capability bit itself rather than
    // 0 or 1, so readers must test them for nonzero.
    w[64 / 4] = w[68 / 4] = caps.shadeCaps & PshadeAlphaGouraudBlend;
    w[72 / 4] = (caps.textureCaps & PtexAlpha) ? 1 : 0;
    w[24 / 4] = 1;
    w[76 / 4] = 1;
    w[88 / 4] = caps.shadeCaps & PshadeColorGouraudRgb;
    w[112 / 4] = caps.shadeCaps & PshadeSpecularGouraudRgb;
    w[kCapsSpecularGouraud] = w[112 / 4] ? 1 : 0;
    w[kCapsStencil] = d.stencil ? 1 : 0;
    // Additive alpha blending is offered only when source alpha, destination one and Gouraud
    // colour are all supported.
    w[80 / 4] = ((caps.srcBlendCaps & PblendSrcAlpha) && (caps.destBlendCaps & PblendOne) && w[88 / 4]) ? 1 : 0;

    d.guardBand[0] = d.guardBand[1] = d.guardBand[2] = d.guardBand[3] = 0;
    // A zero left guard band is taken as no guard band at all: all four limits and all four words
    // stay 0.
    if (caps.guardBandLeft != 0) {
        d.guardBand[0] = caps.guardBandLeft;
        d.guardBand[1] = caps.guardBandTop;
        d.guardBand[2] = caps.guardBandRight;
        d.guardBand[3] = caps.guardBandBottom;
        for (int i = 0; i < 4; ++i) w[kCapsGuardBandLeft + i] = floatWord(d.guardBand[i]);
    }

    d.cardClass = cardClass;
    g.subtype = cardClass;
    // Class corrections come after the generic reading so they override it; for example, class 3
    // loses W fog even when the device reports it.
    if (cardClass == 1 || cardClass == 3 || cardClass == 14 || cardClass == 15) w[kCapsWFog] = 0;
    if (singleStageClass(cardClass)) g.numStages = 1;
    if (cardClass == 13) w[36 / 4] = 0;
    if (cardClass == 13 || cardClass == 17 || cardClass == 21) w[116 / 4] = 1;
    if (cardClass == 21) {
        for (int i = 0; i < 4; ++i) {
            d.guardBand[i] = 0;
            w[kCapsGuardBandLeft + i] = 0;
        }
    }
    w[128 / 4] = 0;  // render-target windows are never offered

    w[kCapsWindowed] = (caps.caps2 & Caps2CanRenderWindowed) ? 1 : 0;
    w[kCapsFullScreenGamma] = (caps.caps2 & Caps2FullScreenGamma) ? 1 : 0;
    w[kCapsLinearMip] = (caps.textureFilterCaps & PtfMipLinear) ? 1 : 0;

    std::memset(d.stageSupport, 0, sizeof d.stageSupport);
    // Also bounded by kStageCount, so a device reporting more simultaneous textures than the
    // driver has stages writes only the first kStageCount rows.
    for (uint32_t stage = 0; stage < caps.maxSimultaneousTextures && stage < kStageCount; ++stage) {
        d.stageSupport[stage][10] = (caps.textureOpCaps & TexOpCapsDotProduct3) ? 1 : 0;
        d.stageSupport[stage][11] = (caps.textureOpCaps & TexOpCapsBumpEnvMap) ? 1 : 0;
        d.stageSupport[stage][12] = (caps.textureOpCaps & TexOpCapsBumpEnvMapLuminance) ? 1 : 0;
    }
}

}  // namespace quarve
