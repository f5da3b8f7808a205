/*
 * Inner loops that shade one horizontal span of a triangle from interpolants already set up by the
 * caller. Each interpolant is stored multiplied by q, so the loops divide by q at every pixel to
 * get perspective-correct colour and texture coordinates. When q does not change along the span,
 * one divide serves every pixel. gouraudSpan only writes colour. texturedSpan runs depth test,
 * texture sample, combine and blend per pixel, and both end by packing to the target format. The
 * vector helpers convert between a packed b,g,r,a word and four float or int lanes, with SSE2 or
 * plain loops.
 */
#include "platform/d3d8/raster/Spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/raster/Texel.h"

namespace d3d8::raster {
namespace {

// 0..255 channels (b, g, r, a) rounded to the target's pixel word.
inline uint32_t targetWord(Format format, const float c[4]) {
    // Adding 0.5 before the truncating cast rounds to nearest; for example, 127.6 becomes 128. The
    // clamp keeps each channel within one byte before it is shifted into place.
    uint32_t argb = 0;
    for (int i = 0; i < 4; ++i) argb |= static_cast<uint32_t>(std::clamp(c[i] + 0.5f, 0.0f, 255.0f)) << (8 * i);
    // X8R8G8B8 keeps the ARGB layout with its top byte cleared. Every other format goes through
    // packColour.
    return format == FmtX8R8G8B8 ? argb & 0xFFFFFFu : packColour(format, argb);
}

// Only 4-byte and 2-byte pixels are handled. Any other size writes the low 2 bytes.
inline void store(uint8_t* at, int bytes, uint32_t word) {
    if (bytes == 4) std::memcpy(at, &word, 4);
    else {
        const auto half = static_cast<uint16_t>(word);
        std::memcpy(at, &half, 2);
    }
}

inline uint32_t load(const uint8_t* at, int bytes) {
    if (bytes == 4) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Function values outside the listed comparisons pass, which gives the always-pass behaviour.
inline bool passes(uint32_t func, uint32_t value, uint32_t reference) {
    switch (func) {
    case CmpNever: return false;
    case CmpLess: return value < reference;
    case CmpEqual: return value == reference;
    case CmpLessEqual: return value <= reference;
    case CmpGreater: return value > reference;
    case CmpNotEqual: return value != reference;
    case CmpGreaterEqual: return value >= reference;
    default: return true;
    }
}

// Splits a packed word into floats, lane 0 taken from the lowest byte (blue).
inline void channels(uint32_t texel, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((texel >> (8 * i)) & 0xFF);
}

// Four channels (b, g, r, a) at once.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

#if defined(__SSE2__)
// Zero-extends the four bytes to 16 and then 32 bits before converting to float, so lane 0 holds
// the lowest byte.
inline Float4 lanes(uint32_t texel) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(texel));
    return Float4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
}

// Lanes to bytes, saturating to 0..255.
inline uint32_t pack(Int4 c) {
    // Two saturating packs: first int32 to int16, then int16 to unsigned 0..255. For example, 300
    // becomes 255 and -5 becomes 0.
    const __m128i words = _mm_packs_epi32(__m128i(c), __m128i(c));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
#else
inline Float4 lanes(uint32_t texel) {
    return Float4{static_cast<float>(texel & 0xFF), static_cast<float>((texel >> 8) & 0xFF),
                  static_cast<float>((texel >> 16) & 0xFF), static_cast<float>(texel >> 24)};
}

// Portable equivalent of the SSE2 pack: each lane is clamped to 0..255 and shifted into its byte.
inline uint32_t pack(Int4 c) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(std::clamp(c[i], 0, 255)) << (8 * i);
    return out;
}
#endif

// Products of two 0..255 values scaled back to 0..255 (a multiply where the per-pixel
// path divides: the two may differ in the last bit of a float, far below a colour step).
constexpr float kByte = 1.0f / 255.0f;

// Rounded and clamped to 0..255, as the per-pixel path stores colours.
inline uint32_t rounded(Float4 c) {
    // Truncation of c + 0.5 after the clamp to 0..255.5 gives what the per-pixel path stores.
    Float4 v = c + 0.5f;
    // Per-lane selects: negative lanes become 0 and lanes above 255 become 255. The conversion
    // below then truncates, so 254.7 plus 0.5 gives 255.2, clamped to 255.
    v = v < 0.0f ? Float4{} : v;
    v = v > 255.0f ? Float4{255, 255, 255, 255} : v;
    return pack(__builtin_convertvector(v, Int4));
}

}  // namespace

void gouraudSpan(uint8_t* row, Format format, int bytes, int count, const SpanValues& span) {
    const double* value = span.value;
    const double* step = span.step;
    // The fast path needs a constant, non-zero q. A zero q falls through to the general loop,
    // which then writes colour 0.
    if (step[1] == 0 && value[1] != 0) {
        // w is constant along the span, so colour is linear in x: step it in 16.16 fixed
        // point, starting half a unit up so the shift rounds.
        const double inverse = 1.0 / value[1];
        Int4 c, dc;
        for (int i = 0; i < 4; ++i) {
            // Clamped first: a colour plane may run far outside 0..255 beyond the span.
            c[i] = static_cast<int32_t>(std::llround(std::clamp(value[2 + i] * inverse + 0.5, -256.0, 512.0) * 65536.0));
            dc[i] = static_cast<int32_t>(std::llround(std::clamp(step[2 + i] * inverse, -256.0, 256.0) * 65536.0));
        }
        for (int x = 0; x < count; ++x, row += bytes) {
            // Arithmetic shift per lane, then a saturating pack, so channels that drift below 0 or
            // above 255 are clamped.
            const uint32_t argb = pack(c >> 16);
            c += dc;
            store(row, bytes, format == FmtX8R8G8B8 ? argb & 0xFFFFFFu : packColour(format, argb));
        }
        return;
    }
    // General path for q that varies along the span: each pixel divides its colour by its own q.
    double q = value[1], colour[4] = {value[2], value[3], value[4], value[5]};
    for (int x = 0; x < count; ++x, row += bytes) {
        const double inverse = q != 0 ? 1.0 / q : 0.0;
        float c[4];
        for (int i = 0; i < 4; ++i) {
            c[i] = static_cast<float>(colour[i] * inverse);
            colour[i] += step[2 + i];
        }
        q += step[1];
        store(row, bytes, targetWord(format, c));
    }
}

void texturedSpan(const TexturedSpanPlan& givenPlan, uint8_t* colourRow, uint8_t* depthRow, int x0, int count,
                  const SpanValues& span) {
    using ColourOp = TexturedSpanPlan::ColourOp;
    using AlphaOp = TexturedSpanPlan::AlphaOp;
    using BlendKind = TexturedSpanPlan::BlendKind;
    // A copy the stores below cannot alias, so its fields stay in registers.
    const TexturedSpanPlan plan = givenPlan;
    double z = span.value[0], q = span.value[1];
    // In SpanValues order, texture set 0 is at indices 10 and 11 and set 1 at 12 and 13.
    const int uIndex = 10 + 2 * plan.coordinateSet;
    double u = span.value[uIndex], v = span.value[uIndex + 1];
    double colour[4] = {span.value[2], span.value[3], span.value[4], span.value[5]};
    const double dz = span.step[0], dq = span.step[1], du = span.step[uIndex], dv = span.step[uIndex + 1];
    const double dcolour[4] = {span.step[2], span.step[3], span.step[4], span.step[5]};
    const float w = static_cast<float>(plan.width), h = static_cast<float>(plan.height);
    const bool depthBuffer = plan.depthFormat != FmtUnknown && depthRow;
    // D24 formats keep depth in the upper 24 bits. Values are shifted down before the compare and
    // up again on store.
    const int depthShift = plan.depthFormat == FmtD24S8 || plan.depthFormat == FmtD24X8 ? 8 : 0;
    // On D24S8 the low byte is carried over from the old word on write, so the stencil is not
    // touched.
    const uint32_t lowMask = plan.depthFormat == FmtD24S8 ? 0xFFu : 0;  // the stencil stays
    // Scales depth 0..1 to the largest value of the depth bits: 32 bits for D32, 16 for D16,
    // otherwise 24.
    const double depthScale = plan.depthFormat == FmtD32 ? 4294967295.0
                              : plan.depthFormat == FmtD16 ? 65535.0
                                                           : 16777215.0;
    uint8_t* at = colourRow + x0 * plan.colourBytes;
    uint8_t* depthAt = depthBuffer ? depthRow + x0 * plan.depthBytes : nullptr;

    // With w constant along the span one divide serves every pixel.
    const bool affine = dq == 0;
    const double spanInverse = q != 0 ? 1.0 / q : 0.0;

    auto texel = [&](int x, int y) {
        uint32_t t;
        // Texels are read as 4 bytes each, row y at y times the plan's pitch.
        std::memcpy(&t, plan.texels + static_cast<std::size_t>(y) * plan.pitch + x * 4, 4);
        return t;
    };

    // depthAt only advances when there is a buffer, since otherwise it is null.
    for (int i = 0; i < count; ++i, at += plan.colourBytes, depthAt += depthBuffer ? plan.depthBytes : 0) {
        // Values for this pixel are copied before stepping, so a `continue` on a failed depth test
        // still advances every interpolant.
        const double zHere = z, qHere = q, uHere = u, vHere = v;
        double colourHere[4] = {colour[0], colour[1], colour[2], colour[3]};
        z += dz;
        q += dq;
        u += du;
        v += dv;
        for (int c = 0; c < 4; ++c) colour[c] += dcolour[c];

        // Depth first: a pixel that fails costs no texel.
        uint32_t depthWord = 0, newDepth = 0;
        if (depthBuffer) {
            // Clamped z is mapped into the viewport's zMin..zMax. For example, zMin 0.2, zMax 0.6
            // and z 0.5 give 0.4, which on D16 is 0.4 × 65535 + 0.5, stored as 26214.
            const float zz = plan.zMin + std::clamp(static_cast<float>(zHere), 0.0f, 1.0f) * (plan.zMax - plan.zMin);
            newDepth = static_cast<uint32_t>(
                static_cast<int64_t>(std::clamp(static_cast<double>(zz), 0.0, 1.0) * depthScale + 0.5));
            depthWord = load(depthAt, plan.depthBytes);
            if (plan.depthTest && !passes(plan.depthFunc, newDepth, depthWord >> depthShift)) continue;
        }

        const double inverse = affine ? spanInverse : qHere != 0 ? 1.0 / qHere : 0.0;
        // Coordinates divided by q are normalised, so multiplying by the level size gives texel
        // units.
        const float fu = static_cast<float>(uHere * inverse) * w, fv = static_cast<float>(vHere * inverse) * h;
        Float4 tex;
        if (!plan.linear) {
            tex = lanes(texel(addressTexel(static_cast<int>(std::floor(fu)), plan.width, plan.addressU),
                              addressTexel(static_cast<int>(std::floor(fv)), plan.height, plan.addressV)));
        } else {
            // Texel centres sit at +0.5. For example, fu 3.75 gives bu 3.25: texels 3 and 4 with
            // weights 0.75 and 0.25. Each neighbour is addressed separately, so wrap and clamp
            // apply at the edges.
            const float bu = fu - 0.5f, bv = fv - 0.5f;
            const float fu0 = std::floor(bu), fv0 = std::floor(bv);
            const int u0 = static_cast<int>(fu0), v0 = static_cast<int>(fv0);
            const float wu = bu - fu0, wv = bv - fv0;
            const int xa = addressTexel(u0, plan.width, plan.addressU), xb = addressTexel(u0 + 1, plan.width, plan.addressU);
            const int ya = addressTexel(v0, plan.height, plan.addressV), yb = addressTexel(v0 + 1, plan.height, plan.addressV);
            tex = (lanes(texel(xa, ya)) * (1 - wu) + lanes(texel(xb, ya)) * wu) * (1 - wv) +
                  (lanes(texel(xa, yb)) * (1 - wu) + lanes(texel(xb, yb)) * wu) * wv;
        }

        Float4 diffuse;
        if (plan.flat) diffuse = Float4{plan.flatColour[0], plan.flatColour[1], plan.flatColour[2], plan.flatColour[3]};
        else
            for (int c = 0; c < 4; ++c) diffuse[c] = static_cast<float>(colourHere[c] * inverse);
        // Modulate scales the product of two 0..255 values back to 0..255; for example, 255 × 128
        // / 255 gives 128.
        Float4 out = plan.colourOp == ColourOp::Modulate ? tex * diffuse * kByte : tex;
        out[3] = plan.alphaOp == AlphaOp::Texture    ? tex[3]
                 : plan.alphaOp == AlphaOp::Diffuse ? diffuse[3]
                                                    : tex[3] * diffuse[3] * kByte;

        // Depth is written once the test has passed, before any blending of colour.
        if (depthBuffer && plan.depthWrite)
            store(depthAt, plan.depthBytes, newDepth << depthShift | (depthWord & lowMask));

        if (plan.blend != BlendKind::None) {
            // An X8R8G8B8 destination has no alpha, so it reads as 255.
            const Float4 d = lanes(plan.colourFormat == FmtX8R8G8B8
                                       ? load(at, 4) | 0xFF000000u
                                       : unpackColour(plan.colourFormat, load(at, plan.colourBytes)));
            if (plan.blend == BlendKind::SourceAlpha) {
                // Source-alpha blend: (src × a + dst × (255 − a)) / 255. With a = 64, source 200
                // and dest 100, the result is about 125.1, which rounds to 125.
                const float a = out[3], inverseAlpha = 255 - out[3];
                out = (out * a + d * inverseAlpha) * kByte;
            } else {
                // Additive blend. Sums above 255 are saturated by `rounded`.
                out = out + d;
            }
        }
        const uint32_t argb = rounded(out);
        store(at, plan.colourBytes,
              plan.colourFormat == FmtX8R8G8B8 ? argb & 0xFFFFFFu : packColour(plan.colourFormat, argb));
    }
}

}  // namespace d3d8::raster
