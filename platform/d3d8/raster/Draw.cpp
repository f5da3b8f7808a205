// Triangles, lines and points of pre-transformed vertices. Positions snap to 1/16
// pixel; pixel centres lie on integer coordinates; a pixel on a shared edge belongs to
// the triangle for which that edge is a top or left edge; a line leaves out its last
// pixel. Colours and texture coordinates are interpolated perspective-correctly, depth
// linearly. Spans clip to the viewport. No dithering.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/raster/Rasterizer.h"
#include "platform/d3d8/raster/Spans.h"
#include "platform/d3d8/raster/Texel.h"

namespace d3d8::raster {
namespace {

// One vertex as the pixel pipe sees it, either decoded from the vertex buffer or interpolated.
// Colours stay as floats so that interpolation and stage arithmetic keep fractions until the final
// store rounds them. `grad` is only filled by the triangle loop, and only when the pipe asks for
// gradients.
struct Vertex {
    float x, y, z, rhw;
    float colour[4];    // b, g, r, a in 0..255
    float specular[4];  // b, g, r, a
    float tex[4];       // u0, v0, u1, v1
    float grad[2][4];   // per coordinate set: du/dx, dv/dx, du/dy, dv/dy (0 for points and lines)
};

struct Colour {
    float c[4];  // b, g, r, a in 0..255
};

// Reads fields in FVF order: 16 bytes of x, y, z, rhw, then the optional diffuse and specular
// words, then up to two (u, v) pairs. A missing diffuse becomes opaque white (all channels 255)
// and a missing specular becomes zero. Texture sets past the second are not read, and since `v`
// starts zeroed, absent sets are 0.
Vertex decode(const uint8_t* p, uint32_t fvf) {
    Vertex v{};
    std::memcpy(&v.x, p, 16);
    p += 16;
    auto unpack = [](uint32_t argb, float* out) {
        // Byte i of the word goes to channel i. For example, 0x80FF4020 gives b 32, g 64, r 255, a
        // 128.
        for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((argb >> (8 * i)) & 0xFF);
    };
    uint32_t word = 0xFFFFFFFFu;
    if (fvf & FvfDiffuse) {
        std::memcpy(&word, p, 4);
        p += 4;
    }
    unpack(word, v.colour);
    word = 0;
    if (fvf & FvfSpecular) {
        std::memcpy(&word, p, 4);
        p += 4;
    }
    unpack(word, v.specular);
    // The set count sits in bits 8 and up of the FVF. A count of 3 still reads only two pairs.
    const uint32_t sets = (fvf & FvfTexCountMask) >> 8;
    for (uint32_t i = 0; i < sets && i < 2; ++i) {
        std::memcpy(&v.tex[2 * i], p, 4);
        std::memcpy(&v.tex[2 * i + 1], p + 4, 4);
        p += 8;
    }
    return v;
}

// Copies 2 or 4 bytes (from bytesPerPixel) into a zeroed word. `storeWord` writes the same number
// of bytes back, so a 16-bit pixel round-trips through the same part of the word.
uint32_t loadWord(const uint8_t* at, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, at, static_cast<std::size_t>(bytes));
    return v;
}
void storeWord(uint8_t* at, int bytes, uint32_t v) { std::memcpy(at, &v, static_cast<std::size_t>(bytes)); }

// Passes when `value func reference` holds. Any function not listed, including always, passes. The
// stencil test passes the masked reference as `value`, and the depth test passes the new depth as
// `value`.
bool compare(uint32_t func, uint32_t value, uint32_t reference) {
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

// `max` is the all-ones stencil mask. With 8 bits it is 255: IncrSat stops at 255, Incr wraps 255
// to 0, and Decr wraps 0 through unsigned underflow to 255 after the mask. Unknown ops keep the
// value.
uint32_t stencilOp(uint32_t op, uint32_t value, uint32_t reference, uint32_t max) {
    switch (op) {
    case StencilZero: return 0;
    case StencilReplace: return reference & max;
    case StencilIncrSat: return value < max ? value + 1 : max;
    case StencilDecrSat: return value > 0 ? value - 1 : 0;
    case StencilInvert: return ~value & max;
    case StencilIncr: return (value + 1) & max;
    case StencilDecr: return (value - 1) & max;
    default: return value;
    }
}

// Everything a pixel needs, gathered once per draw.
class PixelPipe {
public:
    // Reads every state that does not change per pixel once, so pixel() and the span loops only
    // index cached fields. stencilMax is 2^bits - 1, so 8 stencil bits give 255 and none gives 0.
    PixelPipe(const Target& target, const States& states) : t(target), s(states) {
        rs = s.render;
        colourBytes = bytesPerPixel(t.colour->format());
        depthOn = t.depth && rs[RsZEnable] != ZbFalse;
        depthWrite = depthOn && rs[RsZWriteEnable] != 0;  // no depth buffering, no depth writes
        stencilOn = t.depth && rs[RsStencilEnable] != 0 && stencilBits(t.depth->format()) > 0;
        stencilMax = t.depth ? (1u << stencilBits(t.depth->format())) - 1 : 0;
        depthBytes = t.depth ? bytesPerPixel(t.depth->format()) : 0;
        // Counts active stages up to the first missing or disabled one, at most 8. Stages after a
        // disabled one are never run.
        stages = 0;
        while (stages < 8 && s.stage[stages] && s.stage[stages][TssColorOp] != TopDisable) ++stages;
        // Untextured modulation of the diffuse colour is the diffuse colour itself.
        plain = stages == 0 || (stages == 1 && !s.texture[0] && s.stage[0][TssColorOp] == TopModulate &&
                                s.stage[0][TssColorArg1] == TaTexture &&
                                (s.stage[0][TssColorArg2] == TaDiffuse || s.stage[0][TssColorArg2] == TaCurrent));
        // A plain pipe only stores a colour. Any blend, test, depth, stencil or specular takes the
        // full path instead.
        plain = plain && !rs[RsAlphaBlendEnable] && !rs[RsAlphaTestEnable] && !depthOn && !stencilOn && !depthWrite &&
                !rs[RsSpecularEnable];
        const Viewport& vp = t.viewport;
        clipX0 = static_cast<int>(vp.x);
        clipY0 = static_cast<int>(vp.y);
        // The clip rectangle is the viewport cut to the target, with the right and bottom edges
        // exclusive. An 800-wide viewport at x 0 on a 640-wide target gives clipX1 640.
        clipX1 = static_cast<int>(std::min(vp.x + vp.width, t.colour->width()));
        clipY1 = static_cast<int>(std::min(vp.y + vp.height, t.colour->height()));
        zMin = vp.minZ;
        zMax = vp.maxZ;
        wBuffer = depthOn && rs[RsZEnable] == ZbUseW;
        wNear = s.wNear;
        // Keeps wFar above wNear so the w-buffer divide in pixel() never sees a zero range. Equal
        // values 1 and 1 become 1 and 2.
        wFar = s.wFar > s.wNear ? s.wFar : s.wNear + 1.0f;
        auto isLinear = [](uint32_t filter) { return filter == TexfLinear || filter == TexfAnisotropic; };
        for (int stage = 0; stage < stages; ++stage) {
            // Without a mip filter over several levels, and with one filter for both
            // directions, the level of detail changes nothing.
            const uint32_t* ss = s.stage[stage];
            // Gradients are needed as soon as one textured stage could pick a level other than its
            // base, or switch filters between magnification and minification.
            if (s.texture[stage] && ((ss[TssMipFilter] != TexfNone && s.texture[stage]->GetLevelCount() > 1) ||
                                     isLinear(ss[TssMinFilter]) != isLinear(ss[TssMagFilter])))
                gradients = true;
        }
        // Must come after the stage loop: the plan refuses any draw that needs gradients.
        planTexturedSpan();
    }

    // The span loop for one textured stage, when the states are ones it covers.
    bool texturedSpans() const { return texturedFast; }
    // Returns a mutable plan because triangle() sets the flat fields per triangle before running
    // spans.
    TexturedSpanPlan& texturedPlan() { return plan; }
    // `x1` is exclusive. The span loop gets the row starts and indexes columns itself; the depth
    // row is null when depth testing is off.
    void texturedRun(int y, int x0, int x1, const SpanValues& span) {
        texturedSpan(plan, t.colour->bits() + static_cast<std::size_t>(y) * t.colour->pitch(),
                     depthOn ? t.depth->bits() + static_cast<std::size_t>(y) * t.depth->pitch() : nullptr, x0, x1 - x0,
                     span);
    }
    // A row of interpolated colour with no texture or tests, starting at column x0 and `x1 - x0`
    // pixels long.
    void gouraudRun(int y, int x0, int x1, const SpanValues& span) {
        gouraudSpan(t.colour->bits() + static_cast<std::size_t>(y) * t.colour->pitch() + x0 * colourBytes,
                    t.colour->format(), colourBytes, x1 - x0, span);
    }

    // Decides whether one stage sampling an A8R8G8B8 level can use the dedicated span loop. Each
    // unsupported state returns early with texturedFast left false, so those draws shade through
    // pixel() instead.
    void planTexturedSpan() {
        texturedFast = false;
        if (stages != 1 || !s.texture[0] || gradients) return;
        if (colourBytes != 2 && colourBytes != 4) return;
        if (rs[RsSpecularEnable] || rs[RsAlphaTestEnable] || stencilOn || wBuffer) return;
        const uint32_t* ss = s.stage[0];
        const Direct3DTexture8& texture = *s.texture[0];
        // The level the fast loop reads is MaxMipLevel clamped to the last level. A setting of 3
        // on a two-level texture reads level 1.
        const uint32_t levelIndex = std::min<uint32_t>(ss[TssMaxMipLevel], texture.GetLevelCount() - 1);
        const Direct3DSurface8* level = texture.level(levelIndex);
        if (!level || level->format() != FmtA8R8G8B8) return;
        auto isVertexColour = [](uint32_t arg) { return arg == TaDiffuse || arg == TaCurrent; };
        using Plan = TexturedSpanPlan;
        // Only texture alone, or texture times the vertex colour in either argument order, is
        // covered.
        if (ss[TssColorOp] == TopSelectArg1 && ss[TssColorArg1] == TaTexture) plan.colourOp = Plan::ColourOp::Texture;
        else if (ss[TssColorOp] == TopModulate && ((ss[TssColorArg1] == TaTexture && isVertexColour(ss[TssColorArg2])) ||
                                                   (ss[TssColorArg2] == TaTexture && isVertexColour(ss[TssColorArg1]))))
            plan.colourOp = Plan::ColourOp::Modulate;
        else return;
        const uint32_t alphaOp = ss[TssAlphaOp], alpha1 = ss[TssAlphaArg1], alpha2 = ss[TssAlphaArg2];
        // A disabled alpha op, or selecting the vertex colour, keeps the diffuse alpha.
        if (alphaOp == TopDisable || (alphaOp == TopSelectArg1 && isVertexColour(alpha1)) ||
            (alphaOp == TopSelectArg2 && isVertexColour(alpha2)))
            plan.alphaOp = Plan::AlphaOp::Diffuse;
        else if ((alphaOp == TopSelectArg1 && alpha1 == TaTexture) || (alphaOp == TopSelectArg2 && alpha2 == TaTexture))
            plan.alphaOp = Plan::AlphaOp::Texture;
        else if (alphaOp == TopModulate && ((alpha1 == TaTexture && isVertexColour(alpha2)) ||
                                            (alpha2 == TaTexture && isVertexColour(alpha1))))
            plan.alphaOp = Plan::AlphaOp::Modulate;
        else return;
        const uint32_t source = rs[RsSrcBlend], destination = rs[RsDestBlend];
        // Blending with ONE and ZERO equals no blend. Only source-alpha blending and additive
        // blending are covered otherwise.
        if (!rs[RsAlphaBlendEnable] || (source == BlendOne && destination == BlendZero)) plan.blend = Plan::BlendKind::None;
        else if (source == BlendSrcAlpha && destination == BlendInvSrcAlpha) plan.blend = Plan::BlendKind::SourceAlpha;
        else if (source == BlendOne && destination == BlendOne) plan.blend = Plan::BlendKind::Add;
        else return;
        plan.colourFormat = t.colour->format();
        plan.colourBytes = colourBytes;
        if (depthOn) {
            const Format depth = t.depth->format();
            // Other depth formats leave the draw on the per-pixel path.
            if (depth != FmtD16 && depth != FmtD24S8 && depth != FmtD24X8 && depth != FmtD32) return;
            plan.depthFormat = depth;
            plan.depthBytes = depthBytes;
            plan.depthTest = true;
            plan.depthWrite = depthWrite;
            plan.depthFunc = rs[RsZFunc];
            plan.zMin = zMin;
            plan.zMax = zMax;
        }
        plan.texels = level->bits();
        plan.pitch = level->pitch();
        plan.width = static_cast<int>(level->width());
        plan.height = static_cast<int>(level->height());
        plan.addressU = ss[TssAddressU];
        plan.addressV = ss[TssAddressV];
        // Only the magnification filter is needed here. Without gradients, either the texture has
        // no mip choice and both filters agree, or the level of detail never matters.
        plan.linear = ss[TssMagFilter] == TexfLinear || ss[TssMagFilter] == TexfAnisotropic;
        plan.coordinateSet = coordinateSet(0);
        texturedFast = true;
    }

    // Whether pixels need the screen gradients of their texture coordinates.
    bool needsGradients() const { return gradients; }

    // A run of one colour with no tests (flat, untextured, unblended): row stores.
    bool plainPipe() const { return plain; }
    // Fills pixels x0 to x1 - 1 of row y with one packed colour.
    void plainSpan(int y, int x0, int x1, uint32_t argb) {
        fillRow(t.colour->bits() + static_cast<std::size_t>(y) * t.colour->pitch() + x0 * colourBytes, colourBytes,
                x1 - x0, packColour(t.colour->format(), argb));
    }

    // Stores one already-known colour at (x, y) with no tests.
    void plainPixel(int x, int y, uint32_t argb) {
        uint8_t* at = t.colour->bits() + static_cast<std::size_t>(y) * t.colour->pitch() + x * colourBytes;
        storeWord(at, colourBytes, packColour(t.colour->format(), argb));
    }

    // Shades one covered pixel: textures and stages, specular, alpha test, stencil and
    // depth, blend, store.
    void pixel(int x, int y, const Vertex& a) {
        // `diffuse` is kept apart from `current` because a later stage can still ask for the
        // vertex colour after earlier stages have changed the running result.
        Colour diffuse{{a.colour[0], a.colour[1], a.colour[2], a.colour[3]}};
        Colour current = diffuse;
        Bump bump;
        for (int stage = 0; stage < stages; ++stage) {
            const uint32_t op = s.stage[stage][TssColorOp];
            // A bump stage only sets the coordinate offset and luminance for the stage that
            // follows it.
            if (op == TopBumpEnvMap || op == TopBumpEnvMapLuminance) {
                // Moves the next stage's coordinates; the colour passes through.
                bump = bumpOf(stage, a);
                continue;
            }
            current = combine(stage, current, diffuse, a, bump);
            // Cleared after use, so a bump offset reaches exactly one following stage.
            bump = Bump{};
        }
        // Specular adds to red, green and blue only, saturating at 255. Alpha is untouched.
        if (rs[RsSpecularEnable])
            for (int i = 0; i < 3; ++i) current.c[i] = std::min(255.0f, current.c[i] + a.specular[i]);
        const uint32_t alpha = static_cast<uint32_t>(std::clamp(current.c[3], 0.0f, 255.0f));
        // The alpha test uses the clamped, truncated alpha against the low byte of the reference.
        // A failing pixel leaves depth and stencil untouched.
        if (rs[RsAlphaTestEnable] && !compare(rs[RsAlphaFunc], alpha, rs[RsAlphaRef] & 0xFF)) return;

        uint8_t* depthAt = nullptr;
        uint32_t depthWord = 0, oldDepth = 0, oldStencil = 0;
        // The packed depth-stencil word is read even when depth testing is off, so a stencil-only
        // write can keep the stored depth.
        if (t.depth) {
            depthAt = t.depth->bits() + static_cast<std::size_t>(y) * t.depth->pitch() + x * depthBytes;
            depthWord = loadWord(depthAt, depthBytes);
            oldDepth = depthOf(t.depth->format(), depthWord);
            oldStencil = stencilOf(t.depth->format(), depthWord);
        }
        float z;
        if (wBuffer) {
            // Depth grows with w = 1/rhw across the projection's w range.
            const float w = a.rhw > 0 ? 1.0f / a.rhw : wFar;
            // With wNear 1, wFar 100 and rhw 0.02, w is 50 and z = 49/99, about 0.495.
            z = std::clamp((w - wNear) / (wFar - wNear), 0.0f, 1.0f);
        } else {
            // Maps z into the viewport's depth range. With minZ 0.5, maxZ 1 and z 0.3, the result
            // is 0.65.
            z = zMin + std::clamp(a.z, 0.0f, 1.0f) * (zMax - zMin);
        }
        const uint32_t newDepth = t.depth ? packDepth(t.depth->format(), z) : 0;
        uint32_t stencil = oldStencil;
        if (stencilOn) {
            const uint32_t mask = rs[RsStencilMask];
            const uint32_t reference = rs[RsStencilRef];
            // Compares the masked reference with the masked stored stencil. On failure the fail
            // op's result is written and the pixel ends.
            if (!compare(rs[RsStencilFunc], reference & mask & stencilMax, oldStencil & mask)) {
                writeStencil(depthAt, oldDepth, oldStencil,
                             stencilOp(rs[RsStencilFail], oldStencil, reference, stencilMax));
                return;
            }
        }
        // A depth failure applies the z-fail stencil op, and then the pixel ends without colour.
        if (depthOn && !compare(rs[RsZFunc], newDepth, oldDepth)) {
            if (stencilOn)
                writeStencil(depthAt, oldDepth, oldStencil,
                             stencilOp(rs[RsStencilZFail], oldStencil, rs[RsStencilRef], stencilMax));
            return;
        }
        if (stencilOn) stencil = stencilOp(rs[RsStencilPass], oldStencil, rs[RsStencilRef], stencilMax);
        // One store of the packed word covers both the depth write and a changed stencil. The old
        // depth is kept when depth writes are off.
        if (t.depth && (depthWrite || stencil != oldStencil))
            writeStencil(depthAt, depthWrite ? newDepth : oldDepth, oldStencil, stencil);

        uint8_t* at = t.colour->bits() + static_cast<std::size_t>(y) * t.colour->pitch() + x * colourBytes;
        Colour out = current;
        // Factors are in 0..255, so out = src·sf/255 + dst·df/255. With source alpha 64 under
        // SrcAlpha/InvSrcAlpha, that is 64/255 of the source plus 191/255 of the destination.
        if (rs[RsAlphaBlendEnable]) {
            const uint32_t dst = unpackColour(t.colour->format(), loadWord(at, colourBytes));
            Colour d{};
            for (int i = 0; i < 4; ++i) d.c[i] = static_cast<float>((dst >> (8 * i)) & 0xFF);
            Colour sf = factor(rs[RsSrcBlend], current, d), df = factor(rs[RsDestBlend], current, d);
            for (int i = 0; i < 4; ++i) out.c[i] = current.c[i] * sf.c[i] / 255.0f + d.c[i] * df.c[i] / 255.0f;
        }
        // The colour is rounded and clamped per channel, then packed into the target format.
        storeWord(at, colourBytes, packColour(t.colour->format(), toArgb(out)));
    }

    bool inside(int x, int y) const { return x >= clipX0 && x < clipX1 && y >= clipY0 && y < clipY1; }
    int clipX0, clipY0, clipX1, clipY1;

private:
    // Adding 0.5 before truncating rounds to nearest: 127.6 gives 128, and negative values give 0.
    static uint32_t toArgb(const Colour& c) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i)
            out |= static_cast<uint32_t>(std::clamp(c.c[i] + 0.5f, 0.0f, 255.0f)) << (8 * i);
        return out;
    }

    // `at` is null when there is no depth surface, so nothing is written.
    void writeStencil(uint8_t* at, uint32_t depth, uint32_t, uint32_t stencil) {
        if (!at) return;
        storeWord(at, depthBytes, packDepthStencil(t.depth->format(), depth, stencil));
    }

    // Turns a blend mode into four 0..255 factors. SrcAlphaSat uses min(source alpha, 255 -
    // destination alpha) for colour and 255 for alpha. Unknown modes act as ONE.
    static Colour factor(uint32_t blend, const Colour& src, const Colour& dst) {
        Colour f{};
        auto all = [&](float v) { f.c[0] = f.c[1] = f.c[2] = f.c[3] = v; };
        switch (blend) {
        case BlendZero: all(0); break;
        case BlendOne: all(255); break;
        case BlendSrcColor: f = src; break;
        case BlendInvSrcColor: for (int i = 0; i < 4; ++i) f.c[i] = 255 - src.c[i]; break;
        case BlendSrcAlpha: all(src.c[3]); break;
        case BlendInvSrcAlpha: all(255 - src.c[3]); break;
        case BlendDestAlpha: all(dst.c[3]); break;
        case BlendInvDestAlpha: all(255 - dst.c[3]); break;
        case BlendDestColor: f = dst; break;
        case BlendInvDestColor: for (int i = 0; i < 4; ++i) f.c[i] = 255 - dst.c[i]; break;
        case BlendSrcAlphaSat: all(std::min(src.c[3], 255 - dst.c[3])); f.c[3] = 255; break;
        default: all(255); break;
        }
        return f;
    }

    static int address(int i, int size, uint32_t mode) { return addressTexel(i, size, mode); }

    // One level at (u, v), point or bilinear; `fetch` reads a texel as four channels.
    template <class Fetch>
    static Colour filtered(const Direct3DSurface8& level, float u, float v, bool linear, const uint32_t* ss,
                           Fetch fetch) {
        // u and v span 0..1 across the level. Point sampling floors the texel coordinate, so u 0.3
        // on an 8-wide level gives fu 2.4 and texel 2.
        const int w = static_cast<int>(level.width()), h = static_cast<int>(level.height());
        const float fu = u * static_cast<float>(w), fv = v * static_cast<float>(h);
        if (!linear)
            return fetch(level, address(static_cast<int>(std::floor(fu)), w, ss[TssAddressU]),
                         address(static_cast<int>(std::floor(fv)), h, ss[TssAddressV]));
        // Texel centres lie at half-integers, so 0.5 is taken off before weighting. fu 2.4 gives
        // texels 1 and 2 with weights 0.1 and 0.9.
        const float bu = fu - 0.5f, bv = fv - 0.5f;
        const int u0 = static_cast<int>(std::floor(bu)), v0 = static_cast<int>(std::floor(bv));
        const float du = bu - static_cast<float>(u0), dv = bv - static_cast<float>(v0);
        const int x0 = address(u0, w, ss[TssAddressU]), x1 = address(u0 + 1, w, ss[TssAddressU]);
        const int y0 = address(v0, h, ss[TssAddressV]), y1 = address(v0 + 1, h, ss[TssAddressV]);
        const Colour t00 = fetch(level, x0, y0), t10 = fetch(level, x1, y0);
        const Colour t01 = fetch(level, x0, y1), t11 = fetch(level, x1, y1);
        Colour out;
        for (int i = 0; i < 4; ++i)
            out.c[i] = (t00.c[i] * (1 - du) + t10.c[i] * du) * (1 - dv) + (t01.c[i] * (1 - du) + t11.c[i] * du) * dv;
        return out;
    }

    // The texture of a stage at (u, v): the level of detail from the coordinates' screen
    // gradients (in texels of the first level) and the bias picks magnification or
    // minification, and with a mip filter the nearest level or a blend of two.
    template <class Fetch>
    Colour sampleTexture(int stage, float u, float v, const float grad[4], Fetch fetch) const {
        const Direct3DTexture8& texture = *s.texture[stage];
        const uint32_t* ss = s.stage[stage];
        const int last = static_cast<int>(texture.GetLevelCount()) - 1;
        // `base` is the finest level allowed: MaxMipLevel clamped to the last level.
        const int base = static_cast<int>(std::min<uint32_t>(ss[TssMaxMipLevel], static_cast<uint32_t>(last)));
        const Direct3DSurface8& top = *texture.level(0);
        const float w = static_cast<float>(top.width()), h = static_cast<float>(top.height());
        const float ux = grad[0] * w, vx = grad[1] * h, uy = grad[2] * w, vy = grad[3] * h;
        // rho² is the larger squared footprint of the two screen directions, and lod = log2(rho) =
        // 0.5·log2(rho²). A step of 4 texels per pixel in u gives rho² 16 and lod 2 before the
        // bias.
        const float rho2 = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
        float bias;
        // The bias state holds the bits of a float.
        std::memcpy(&bias, &ss[TssMipMapLodBias], 4);
        // Zero gradients give a huge negative lod, so the sample counts as magnification.
        const float lod = rho2 > 0 ? 0.5f * std::log2(rho2) + bias : -1e30f;
        auto isLinear = [](uint32_t filter) { return filter == TexfLinear || filter == TexfAnisotropic; };
        // Magnification always reads the base level with the magnification filter.
        if (lod <= 0) return filtered(*texture.level(static_cast<uint32_t>(base)), u, v, isLinear(ss[TssMagFilter]), ss, fetch);
        const bool linear = isLinear(ss[TssMinFilter]);
        const uint32_t mip = ss[TssMipFilter];
        if (mip == TexfPoint) {
            // Point mip filtering picks the nearest level within base..last. lod 1.6 gives level
            // 2.
            const int level = std::clamp(static_cast<int>(std::floor(lod + 0.5f)), base, last);
            return filtered(*texture.level(static_cast<uint32_t>(level)), u, v, linear, ss, fetch);
        }
        // With no mip filter, minification reads the base level with the minification filter.
        if (mip != TexfLinear) return filtered(*texture.level(static_cast<uint32_t>(base)), u, v, linear, ss, fetch);
        const float whole = std::floor(lod);
        const int first = static_cast<int>(whole);
        // With linear mip filtering, a lod below the base or at or past the last level reads one
        // clamped level instead of two.
        if (first < base || first >= last)
            return filtered(*texture.level(static_cast<uint32_t>(std::clamp(first, base, last))), u, v, linear, ss, fetch);
        // lod 1.25 blends levels 1 and 2, taking 0.25 of level 2.
        const float f = lod - whole;
        const Colour a = filtered(*texture.level(static_cast<uint32_t>(first)), u, v, linear, ss, fetch);
        const Colour b = filtered(*texture.level(static_cast<uint32_t>(first + 1)), u, v, linear, ss, fetch);
        Colour out;
        for (int i = 0; i < 4; ++i) out.c[i] = a.c[i] + (b.c[i] - a.c[i]) * f;
        return out;
    }

    // Only the low bit of the index is used, so a stage reads coordinate set 0 or 1.
    int coordinateSet(int stage) const { return static_cast<int>(s.stage[stage][TssTexCoordIndex] & 1); }

    // The stage's texture colour; `offset` moves the coordinates (bump mapping).
    Colour sample(int stage, const Vertex& a, const float offset[2]) const {
        // White leaves a modulate unchanged, so a textureless stage passes its other argument
        // through.
        if (!s.texture[stage] || !s.texture[stage]->level(0)) return Colour{{255, 255, 255, 255}};  // opaque white
        const int set = coordinateSet(stage);
        const PaletteEntry* palette = s.palette;
        // The bump offset moves the coordinates but not their gradients, so the level choice
        // ignores it.
        return sampleTexture(stage, a.tex[2 * set] + offset[0], a.tex[2 * set + 1] + offset[1], a.grad[set],
                             [palette](const Direct3DSurface8& level, int x, int y) {
                                 const uint32_t t = fetchTexel(level, x, y, palette);
                                 Colour c;
                                 // Byte i of the fetched word becomes channel i, the same order
                                 // decode uses.
                                 for (int i = 0; i < 4; ++i) c.c[i] = static_cast<float>((t >> (8 * i)) & 0xFF);
                                 return c;
                             });
    }

    // The bump texel of a stage: du, dv, luminance.
    Colour sampleBump(int stage, const Vertex& a) const {
        // No texture gives no offset (du, dv both 0).
        if (!s.texture[stage] || !s.texture[stage]->level(0)) return Colour{{0, 0, 1, 0}};
        const int set = coordinateSet(stage);
        return sampleTexture(stage, a.tex[2 * set], a.tex[2 * set + 1], a.grad[set],
                             [](const Direct3DSurface8& level, int x, int y) {
                                 const BumpTexel b = fetchBump(level, x, y);
                                 // Channels 0..2 carry du, dv and luminance. Alpha is unused.
                                 return Colour{{b.du, b.dv, b.luminance, 0}};
                             });
    }

    // Picks an argument's source, then applies its modifiers: complement first, so alpha replicate
    // copies the complemented alpha. Unknown selectors fall back to the current colour.
    Colour argument(uint32_t arg, const Colour& current, const Colour& diffuse, const Colour& texture,
                    const Vertex& a) const {
        Colour c{};
        switch (arg & TaSelectMask) {
        case TaDiffuse: c = diffuse; break;
        case TaCurrent: c = current; break;
        case TaTexture: c = texture; break;
        // The texture factor is unpacked byte by byte into the b, g, r, a channels, like a vertex
        // colour.
        case TaTFactor:
            for (int i = 0; i < 4; ++i) c.c[i] = static_cast<float>((rs[RsTextureFactor] >> (8 * i)) & 0xFF);
            break;
        case TaSpecular: for (int i = 0; i < 4; ++i) c.c[i] = a.specular[i]; break;
        default: c = current; break;
        }
        if (arg & TaComplement)
            for (float& v : c.c) v = 255 - v;
        if (arg & TaAlphaReplicate) c.c[0] = c.c[1] = c.c[2] = c.c[3];
        return c;
    }

    // Computes one channel. `lerp(f, x, y)` is x·f/255 + y·(255 - f)/255, so f 255 gives x and f 0
    // gives y. AddSigned of 100 and 100 gives 72. Unknown ops return the first argument.
    static float apply(uint32_t op, float a1, float a2, float alphaTexture, float alphaDiffuse, float alphaFactor,
                       float alphaCurrent) {
        auto lerp = [](float f, float x, float y) { return (x * f + y * (255 - f)) / 255.0f; };
        switch (op) {
        case TopSelectArg1: return a1;
        case TopSelectArg2: return a2;
        case TopModulate: return a1 * a2 / 255.0f;
        case TopModulate2x: return std::min(255.0f, 2 * a1 * a2 / 255.0f);
        case TopModulate4x: return std::min(255.0f, 4 * a1 * a2 / 255.0f);
        case TopAdd: return std::min(255.0f, a1 + a2);
        case TopAddSigned: return std::clamp(a1 + a2 - 128.0f, 0.0f, 255.0f);
        case TopAddSigned2x: return std::clamp(2 * (a1 + a2 - 128.0f), 0.0f, 255.0f);
        case TopSubtract: return std::max(0.0f, a1 - a2);
        case TopAddSmooth: return std::min(255.0f, a1 + a2 - a1 * a2 / 255.0f);
        case TopBlendDiffuseAlpha: return lerp(alphaDiffuse, a1, a2);
        case TopBlendTextureAlpha: return lerp(alphaTexture, a1, a2);
        case TopBlendFactorAlpha: return lerp(alphaFactor, a1, a2);
        case TopBlendCurrentAlpha: return lerp(alphaCurrent, a1, a2);
        default: return a1;
        }
    }

    // Coordinate offset and luminance a bump-mapping stage hands to the next stage.
    struct Bump {
        float offset[2] = {0, 0};
        float luminance = 1;
        bool scaled = false;
    };

    // The offset is the 2×2 bump matrix times (du, dv), with the matrix entries stored as float
    // bits in the stage states. The luminance form also scales the next texture by scale·L +
    // offset, clamped to 0..1.
    Bump bumpOf(int stage, const Vertex& a) const {
        const uint32_t* ss = s.stage[stage];
        auto real = [&](TextureStageState state) {
            float f;
            std::memcpy(&f, &ss[state], 4);
            return f;
        };
        const Colour texel = sampleBump(stage, a);
        Bump bump;
        bump.offset[0] = real(TssBumpEnvMat00) * texel.c[0] + real(TssBumpEnvMat10) * texel.c[1];
        bump.offset[1] = real(TssBumpEnvMat01) * texel.c[0] + real(TssBumpEnvMat11) * texel.c[1];
        if (ss[TssColorOp] == TopBumpEnvMapLuminance) {
            bump.scaled = true;
            bump.luminance = std::clamp(texel.c[2] * real(TssBumpEnvLScale) + real(TssBumpEnvLOffset), 0.0f, 1.0f);
        }
        return bump;
    }

    // Runs one colour stage and its alpha stage. The texture is sampled first, shifted and scaled
    // by any bump from the stage before, and then all four arguments are gathered from it.
    Colour combine(int stage, const Colour& current, const Colour& diffuse, const Vertex& a, const Bump& bump) const {
        const uint32_t* ss = s.stage[stage];
        Colour texture = sample(stage, a, bump.offset);
        if (bump.scaled)
            for (int i = 0; i < 3; ++i) texture.c[i] *= bump.luminance;
        const Colour c1 = argument(ss[TssColorArg1], current, diffuse, texture, a);
        const Colour c2 = argument(ss[TssColorArg2], current, diffuse, texture, a);
        const Colour x1 = argument(ss[TssAlphaArg1], current, diffuse, texture, a);
        const Colour x2 = argument(ss[TssAlphaArg2], current, diffuse, texture, a);
        // The factor's alpha is its top byte, used by BlendFactorAlpha.
        const float factorAlpha = static_cast<float>(rs[RsTextureFactor] >> 24);
        Colour out = current;
        // Dot3 treats 128 as zero. It writes 4·dot/255, clamped, into all four channels and skips
        // the alpha op. For example, (255,128,128) with itself gives 127², and 4·16129/255 is
        // about 253.
        if (ss[TssColorOp] == TopDotProduct3) {
            float dot = 0;
            for (int i = 0; i < 3; ++i) dot += (c1.c[i] - 128.0f) * (c2.c[i] - 128.0f);
            const float v = std::clamp(4 * dot / 255.0f, 0.0f, 255.0f);
            out.c[0] = out.c[1] = out.c[2] = out.c[3] = v;
            return out;
        }
        for (int i = 0; i < 3; ++i)
            out.c[i] = apply(ss[TssColorOp], c1.c[i], c2.c[i], texture.c[3], diffuse.c[3], factorAlpha, current.c[3]);
        // A disabled alpha op keeps the current alpha.
        if (ss[TssAlphaOp] != TopDisable)
            out.c[3] = apply(ss[TssAlphaOp], x1.c[3], x2.c[3], texture.c[3], diffuse.c[3], factorAlpha, current.c[3]);
        return out;
    }

    // The target and states are held by reference, so both must outlive the pipe, which
    // drawPrimitives keeps to one call.
    const Target& t;
    const States& s;
    const uint32_t* rs;
    int colourBytes, depthBytes;
    bool depthOn, depthWrite, stencilOn, plain, wBuffer, gradients = false, texturedFast = false;
    TexturedSpanPlan plan{};
    uint32_t stencilMax;
    int stages;
    float zMin, zMax, wNear, wFar;
};

// Fixed-point edge function with the top-left tie rule. Coordinates in 1/16 pixel.
struct Edge {
    // Pixel p is inside when E ≥ 0 on an inclusive edge and E ≥ 1 otherwise, so a pixel centre
    // exactly on a shared edge goes to one triangle only.
    int64_t a, b, c;  // E(px, py) = a*px + b*py + c for pixel centres (integers)
    bool inclusive;
    int64_t at(int x, int y) const { return a * x + b * y + c; }
};

// E(p) = (b - a) x (p - a) = dx (16 py - ay) - dy (16 px - ax); positive inside a
// triangle of positive area. With y down, a left edge runs upwards (dy < 0) and a top
// edge runs rightwards (dy = 0, dx > 0).
Edge makeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = bx - ax, dy = by - ay;
    // The vertices are in 1/16 pixel and px is a whole pixel, hence the factor 16. A vertical edge
    // running upwards (dy < 0) is inclusive.
    return Edge{-16 * dy, 16 * dx, dy * ax - dx * ay, dy < 0 || (dy == 0 && dx > 0)};
}

struct Plane {
    // An attribute as a·x + b·y + c over pixel-centre coordinates.
    double a, b, c;
};
// The attributes interpolated over w: colour, specular, two coordinate sets.
struct PlaneField {
    // A pointer to one of Vertex's float[4] members, plus the channel within it.
    float (Vertex::*field)[4];
    int index;
};
// z and rhw, followed by twelve attributes stored premultiplied by rhw.
constexpr int kPlaneCount = 2 + 12;
static_assert(kPlaneCount == SpanValues::kCount);
constexpr PlaneField kPlaneField[kPlaneCount - 2] = {
    {&Vertex::colour, 0},   {&Vertex::colour, 1},   {&Vertex::colour, 2},   {&Vertex::colour, 3},
    {&Vertex::specular, 0}, {&Vertex::specular, 1}, {&Vertex::specular, 2}, {&Vertex::specular, 3},
    {&Vertex::tex, 0},      {&Vertex::tex, 1},      {&Vertex::tex, 2},      {&Vertex::tex, 3}};

// Rounds toward minus infinity: -7 / 2 gives -4 where C++ division gives -3.
int64_t floorDiv(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}

// `flatFrom` is the vertex whose colours a flat-shaded triangle takes, null for Gouraud.
void triangle(PixelPipe& pipe, const Vertex* v[3], const Vertex* flatFrom) {
    // Rasterises one snapped triangle. Each row's covered x range comes from the three edge
    // bounds, and the row is handed to one of four paths: plain fill, Gouraud span, textured span,
    // or per-pixel shading.
    const bool flat = flatFrom != nullptr;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        // Snaps to 1/16 pixel: x 10.03 becomes 160.48, which rounds to 160.
        X[i] = std::llround(static_cast<double>(v[i]->x) * 16.0);
        Y[i] = std::llround(static_cast<double>(v[i]->y) * 16.0);
    }
    // Twice the signed area, in 1/256 pixel². A zero value means the triangle is degenerate after
    // snapping, and nothing is drawn.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    int order[3] = {0, 1, 2};
    // Culling is decided by the caller. Here a negative winding only swaps two corners, so every
    // edge function is positive inside.
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    const int i0 = order[0], i1 = order[1], i2 = order[2];
    // Edge k is opposite vertex k: its function is the weight of vertex k.
    const Edge e[3] = {makeEdge(X[i1], Y[i1], X[i2], Y[i2]), makeEdge(X[i2], Y[i2], X[i0], Y[i0]),
                       makeEdge(X[i0], Y[i0], X[i1], Y[i1])};
    const Vertex* ov[3] = {v[i0], v[i1], v[i2]};

    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // The first row is the first pixel centre at or below the top vertex: minY 37 (2.3125 px)
    // gives floorDiv(52, 16) = 3. The last row is the floor of the bottom, and both are clipped to
    // the viewport.
    const int y0 = static_cast<int>(std::max<int64_t>(pipe.clipY0, floorDiv(minY + 15, 16)));
    const int y1 = static_cast<int>(std::min<int64_t>(pipe.clipY1 - 1, floorDiv(maxY, 16)));
    const int xLo = static_cast<int>(std::max<int64_t>(pipe.clipX0, floorDiv(minX + 15, 16)));
    const int xHi = static_cast<int>(std::min<int64_t>(pipe.clipX1 - 1, floorDiv(maxX, 16)));

    // Attributes over w, interpolated linearly with the edge weights.
    const double fullArea = static_cast<double>(area);
    const Vertex& first = flat ? *flatFrom : *v[0];
    // A one-colour fill only applies to flat triangles. A plain Gouraud pipe goes through
    // gouraudRun instead.
    const bool plain = pipe.plainPipe() && flat;
    uint32_t flatArgb = 0;
    if (plain)
        for (int i = 0; i < 4; ++i)
            flatArgb |= static_cast<uint32_t>(std::clamp(first.colour[i] + 0.5f, 0.0f, 255.0f)) << (8 * i);

    // Plane of an attribute g: sum over corners of E_k(x, y) g_k / area.
    Plane planes[kPlaneCount]{};
    // A plain pipe with Gouraud shading needs only the colour planes and the span loop.
    const bool shadedOnly = pipe.plainPipe() && !flat;  // Gouraud colour, nothing else
    const bool gradients = pipe.needsGradients();
    const bool textured = !shadedOnly && pipe.texturedSpans();
    if (textured) {
        TexturedSpanPlan& plan = pipe.texturedPlan();
        // Set per triangle, since each one can take its flat colour from a different vertex.
        plan.flat = flat;
        for (int i = 0; i < 4; ++i) plan.flatColour[i] = first.colour[i];
    }
    if (!plain) {
        // Each attribute is a plane g(x, y) = Σ E_k(x, y)·g_k / area, which equals g_k at vertex
        // k.
        auto plane = [&](auto get) {
            Plane pl{0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const double g = get(*ov[k]);
                pl.a += static_cast<double>(e[k].a) * g;
                pl.b += static_cast<double>(e[k].b) * g;
                pl.c += static_cast<double>(e[k].c) * g;
            }
            pl.a /= fullArea;
            pl.b /= fullArea;
            pl.c /= fullArea;
            return pl;
        };
        // z is interpolated linearly. The other attributes are multiplied by rhw, so dividing by
        // the rhw plane at a pixel gives the perspective-correct value.
        planes[0] = plane([](const Vertex& t) { return static_cast<double>(t.z); });
        planes[1] = plane([](const Vertex& t) { return static_cast<double>(t.rhw); });
        for (int k = 2; k < kPlaneCount; ++k) {
            const PlaneField f = kPlaneField[k - 2];
            planes[k] = plane([f](const Vertex& t) { return static_cast<double>((t.*f.field)[f.index]) * t.rhw; });
        }
    }

    // Each edge bounds x on one side: E(x, y) >= need gives x >= ceil((need - b y - c) / a)
    // for a > 0 and x <= floor((b y + c - need) / -a) for a < 0. Both are floor(M / |a|)
    // of M = b y + c - need, stepped from row to row with a remainder instead of a divide.
    struct Bound {
        int64_t quotient, remainder, stepQuotient, stepRemainder, divisor;
        int side;  // +1 bounds x from below, -1 from above, 0 passes on a row when M >= 0
        void next() {
            quotient += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= divisor) {
                remainder -= divisor;
                ++quotient;
            }
        }
    } bounds[3];
    for (int k = 0; k < 3; ++k) {
        const Edge& edge = e[k];
        Bound& bound = bounds[k];
        // Non-inclusive edges need E ≥ 1, hence the 1 taken off. For a > 0, the bound x ≥
        // ceil(-m/a) equals -floor(m/a), which is why the row loop negates the quotient.
        const int64_t m = edge.b * y0 + edge.c - (edge.inclusive ? 0 : 1);
        bound.side = edge.a > 0 ? 1 : edge.a < 0 ? -1 : 0;
        bound.divisor = edge.a != 0 ? (edge.a > 0 ? edge.a : -edge.a) : 1;
        bound.quotient = floorDiv(m, bound.divisor);
        bound.remainder = m - bound.quotient * bound.divisor;
        // Moving down a row adds b to m, split into a whole and a remainder part. With m 7 and |a|
        // 5, the quotient is 1 and the remainder 2; with b 4, next() makes the remainder 6,
        // carries, and leaves quotient 2 and remainder 1, which is floor(11/5).
        bound.stepQuotient = floorDiv(edge.b, bound.divisor);
        bound.stepRemainder = edge.b - bound.stepQuotient * bound.divisor;
    }

    for (int y = y0; y <= y1; ++y) {
        int64_t lo = xLo, hi = xHi;
        bool empty = false;
        for (Bound& bound : bounds) {
            if (bound.side > 0) lo = std::max(lo, -bound.quotient);
            else if (bound.side < 0) hi = std::min(hi, bound.quotient);
            else if (bound.quotient < 0) empty = true;
            // Each bound steps on every row, including empty ones, so it stays in step with y.
            bound.next();
        }
        if (empty || lo > hi) continue;
        if (plain) {
            pipe.plainSpan(y, static_cast<int>(lo), static_cast<int>(hi) + 1, flatArgb);
            continue;
        }
        // Attribute planes stepped along the span: z linearly, the rest over w.
        double value[kPlaneCount];
        // Each plane is evaluated at the span's first pixel and then stepped by its x slope.
        for (int k = 0; k < kPlaneCount; ++k) value[k] = planes[k].a * static_cast<double>(lo) + planes[k].b * y + planes[k].c;
        if (shadedOnly || textured) {
            SpanValues span;
            for (int k = 0; k < kPlaneCount; ++k) {
                span.value[k] = value[k];
                span.step[k] = planes[k].a;
            }
            if (shadedOnly) pipe.gouraudRun(y, static_cast<int>(lo), static_cast<int>(hi) + 1, span);
            else pipe.texturedRun(y, static_cast<int>(lo), static_cast<int>(hi) + 1, span);
            continue;
        }
        for (int x = static_cast<int>(lo); x <= hi; ++x) {
            Vertex p;
            p.z = static_cast<float>(value[0]);
            p.rhw = static_cast<float>(value[1]);
            // A zero rhw plane value leaves the divided attributes at 0.
            const double inverse = value[1] != 0 ? 1.0 / value[1] : 0.0;
            for (int k = 2; k < kPlaneCount; ++k) (p.*kPlaneField[k - 2].field)[kPlaneField[k - 2].index] =
                static_cast<float>(value[k] * inverse);
            if (gradients) {
                // d(U/Q) = (dU - (U/Q) dQ) / Q for the texture planes U over the w plane Q.
                for (int set = 0; set < 2; ++set)
                    for (int c = 0; c < 2; ++c) {
                        // Planes 10..13 are tex[0..3], so set 0 uses planes 10 and 11 and set 1
                        // uses 12 and 13. du/dx = (dU/dx - u·dQ/dx)/Q.
                        const Plane& pl = planes[10 + 2 * set + c];
                        const double g = value[10 + 2 * set + c] * inverse;
                        p.grad[set][c] = static_cast<float>((pl.a - g * planes[1].a) * inverse);
                        p.grad[set][2 + c] = static_cast<float>((pl.b - g * planes[1].b) * inverse);
                    }
            } else {
                std::memset(p.grad, 0, sizeof p.grad);
            }
            // Flat shading overwrites the interpolated colours with the flat vertex's colours.
            if (flat)
                for (int i = 0; i < 4; ++i) {
                    p.colour[i] = first.colour[i];
                    p.specular[i] = first.specular[i];
                }
            pipe.pixel(x, y, p);
            for (int k = 0; k < kPlaneCount; ++k) value[k] += planes[k].a;
        }
    }
}

// z and rhw are interpolated linearly, and the other attributes are weighted by rhw. For t 0.5,
// rhw 1 then 0.25, and colour 0 then 255, the result is (0.5·255·0.25)/0.625 = 51. Gradients are
// copied from `a`.
Vertex lerp(const Vertex& a, const Vertex& b, float t) {
    Vertex p = a;
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    p.z = mix(a.z, b.z);
    p.rhw = mix(a.rhw, b.rhw);
    const float qa = a.rhw, qb = b.rhw, q = mix(qa, qb);
    auto persp = [&](float x, float y) { return q != 0 ? ((1 - t) * x * qa + t * y * qb) / q : x; };
    for (int i = 0; i < 4; ++i) {
        p.colour[i] = persp(a.colour[i], b.colour[i]);
        p.specular[i] = persp(a.specular[i], b.specular[i]);
    }
    for (int i = 0; i < 4; ++i) p.tex[i] = persp(a.tex[i], b.tex[i]);
    return p;
}

// A line steps along its major axis from the start pixel and stops before the end one.
void line(PixelPipe& pipe, const Vertex& a, const Vertex& b, const Vertex* flatFrom) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
    // Ends round to nearest. x from 2.4 to 7.6 gives s0 2 and s1 8, so pixels 2..7 are drawn and
    // the end pixel is left out.
    const int s0 = static_cast<int>(std::floor(start + 0.5f)), s1 = static_cast<int>(std::floor(end + 0.5f));
    // A line under half a pixel long on its major axis draws nothing.
    if (s0 == s1) return;
    const int step = s1 > s0 ? 1 : -1;
    for (int s = s0; s != s1; s += step) {
        // Clamped because the rounded start pixel can lie slightly before `start`.
        const float t = std::clamp((static_cast<float>(s) - start) / (end - start), 0.0f, 1.0f);
        Vertex p = lerp(a, b, t);
        if (flatFrom)
            for (int i = 0; i < 4; ++i) {
                p.colour[i] = flatFrom->colour[i];
                p.specular[i] = flatFrom->specular[i];
            }
        // The minor coordinate follows t linearly, rounded to the nearest pixel.
        const float minor = xMajor ? a.y + dy * t : a.x + dx * t;
        const int m = static_cast<int>(std::floor(minor + 0.5f));
        const int x = xMajor ? s : m, y = xMajor ? m : s;
        // Each pixel is checked against the clip rectangle on its own.
        if (pipe.inside(x, y)) pipe.pixel(x, y, p);
    }
}

void point(PixelPipe& pipe, const Vertex& a) {
    // A point covers the one pixel nearest its position, if that pixel is inside the clip
    // rectangle.
    const int x = static_cast<int>(std::floor(a.x + 0.5f)), y = static_cast<int>(std::floor(a.y + 0.5f));
    if (pipe.inside(x, y)) pipe.pixel(x, y, a);
}

}  // namespace

void wRange(const float m[4][4], float& wNear, float& wFar) {
    // For a perspective matrix (m[2][3] != 0) w runs from where z maps to 0 to where it
    // maps to 1.
    wNear = 0.0f;
    wFar = 1.0f;
    // With row vectors, clip z = m33·z + m43 and w = m34·z + m44. Solving for clip z/w = 0 and
    // clip z/w = 1 gives n and f.
    const double m33 = m[2][2], m34 = m[2][3], m43 = m[3][2], m44 = m[3][3];
    if (m34 == 0 || m33 == 0 || m33 == m34) return;
    // With near 1 and far 100 (m33 = 100/99, m43 = -100/99, m34 = 1, m44 = 0), n is 1 and f is
    // 100.
    const double n = m44 - m43 / m33 * m34, f = (m44 - m43) / (m33 - m34) * m34 + m44;
    // A range that does not increase, or is not finite, keeps the defaults of 0 and 1.
    if (!(f > n) || !std::isfinite(n) || !std::isfinite(f)) return;
    wNear = static_cast<float>(n);
    wFar = static_cast<float>(f);
}

// Draws `primitiveCount` primitives of one type. Without a colour target or render states nothing
// happens, and one pipe serves every primitive in the call.
void drawPrimitives(const Target& target, const States& states, const DrawCall& call) {
    if (!target.colour || !states.render) return;
    PixelPipe pipe(target, states);
    const uint32_t* rs = states.render;
    const bool flat = rs[RsShadeMode] == ShadeFlat;
    const uint32_t fill = rs[RsFillMode];
    const uint32_t cull = rs[RsCullMode];

    // An index buffer holds 16- or 32-bit entries selected by `indexFormat`. Each use decodes the
    // vertex again from `index × stride`.
    auto vertexAt = [&](uint32_t i) {
        uint32_t index = i;
        if (call.indices)
            index = call.indexFormat == FmtIndex32 ? static_cast<const uint32_t*>(call.indices)[i]
                                                   : static_cast<const uint16_t*>(call.indices)[i];
        return decode(call.vertices + static_cast<std::size_t>(index) * call.stride, call.fvf);
    };
    // Flat shading takes the colours of a triangle's first vertex in the order the
    // primitive lists them (`flatCorner` of i0, i1, i2).
    auto drawTriangle = [&](uint32_t i0, uint32_t i1, uint32_t i2, int flatCorner) {
        const Vertex a = vertexAt(i0), b = vertexAt(i1), c = vertexAt(i2);
        const Vertex* flatFrom = !flat ? nullptr : flatCorner == 0 ? &a : flatCorner == 1 ? &b : &c;
        // The cross product is taken on the unsnapped positions, so the culling decision comes
        // before snapping.
        const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                             (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
        // With y down, a positive cross product is a clockwise triangle on screen.
        if ((cull == CullCcw && cross < 0) || (cull == CullCw && cross > 0)) return;
        // In wireframe, each edge leaves out its end pixel, which the next edge starts on.
        if (fill == FillWireframe) {
            line(pipe, a, b, flatFrom);
            line(pipe, b, c, flatFrom);
            line(pipe, c, a, flatFrom);
            return;
        }
        // Point fill shades each corner with its own colours. Flat shading does not apply.
        if (fill == FillPoint) {
            point(pipe, a);
            point(pipe, b);
            point(pipe, c);
            return;
        }
        const Vertex* v[3] = {&a, &b, &c};
        triangle(pipe, v, flatFrom);
    };

    const uint32_t n = call.primitiveCount;
    switch (call.type) {
    case PtPointList:
        for (uint32_t i = 0; i < n; ++i) point(pipe, vertexAt(i));
        break;
    // Vertices 2i and 2i+1 form a line, and flat shading takes the first one's colours.
    case PtLineList:
        for (uint32_t i = 0; i < n; ++i) {
            const Vertex a = vertexAt(2 * i);
            line(pipe, a, vertexAt(2 * i + 1), flat ? &a : nullptr);
        }
        break;
    // n lines share their vertices: line i runs from vertex i to vertex i+1.
    case PtLineStrip:
        for (uint32_t i = 0; i < n; ++i) {
            const Vertex a = vertexAt(i);
            line(pipe, a, vertexAt(i + 1), flat ? &a : nullptr);
        }
        break;
    case PtTriangleList:
        for (uint32_t i = 0; i < n; ++i) drawTriangle(3 * i, 3 * i + 1, 3 * i + 2, 0);
        break;
    case PtTriangleStrip:
        for (uint32_t i = 0; i < n; ++i) {
            // Odd triangles list their first two vertices swapped, keeping the winding. For i = 1
            // that is (2, 1, 3), with flat corner 1 being vertex 1.
            if (i % 2 == 0) drawTriangle(i, i + 1, i + 2, 0);
            else drawTriangle(i + 1, i, i + 2, 1);  // keeps the winding of the strip; vertex i comes first
        }
        break;
    case PtTriangleFan:
        // Vertex 0 is the shared hub, and with flat corner 0 every fan triangle takes the hub's
        // colours.
        for (uint32_t i = 0; i < n; ++i) drawTriangle(0, i + 1, i + 2, 0);
        break;
    }
}

}  // namespace d3d8::raster
