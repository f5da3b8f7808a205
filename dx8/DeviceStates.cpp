/*
 * Applies the host's numbered render states to the Direct3D 8 device and replays them after a mode
 * set. apply runs each id through fixed stages in order: answers that need no device, refusals by
 * capability and range, host-side work, then device calls behind prepareDevice. Results follow one
 * convention: done gives the value, or 1 when the value is zero; kRefused carries status 4;
 * kFailed is all zero. A bitset of noted id and stage pairs tells reapplyDeviceStates which cached
 * values to send again. deviceStates returns the current instance, which is the built-in one
 * unless setDeviceStates installed another.
 */
#include "dx8/DeviceStates.h"

#include <bitset>
#include <cmath>
#include <cstring>

#include "dx8/Capabilities.h"
#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"
#include "dx8/Environment.h"
#include "dx8/FastMemory.h"
#include "dx8/TextureRecord.h"
#include "platform/Clock.h"

namespace quarve {
namespace {

using namespace d3d8;

DeviceStates g_standard;
// Starts at the built-in instance; setDeviceStates can swap it, and passing null restores the
// built-in one.
DeviceStates* g_current = &g_standard;

// Status 4 marks an unsupported state or value, as distinct from kFailed, which has status 0.
constexpr QuarveSetStateResult kRefused{0, 4};
constexpr QuarveSetStateResult kFailed{0, 0};
// A zero value becomes 1 so success is never reported as 0; for example, done(0) gives {1, 0} and
// done(5) gives {5, 0}.
QuarveSetStateResult done(intptr_t value) { return {value != 0 ? value : 1, 0}; }

// Which (id, stage) pairs were applied to the device since the last mode set.
std::bitset<StateCache::kIdCount * kStageCount> g_applied;

// Float states arrive as their bit pattern in the low 32 bits of the value; this reads them back,
// so set(46, bitsOf(1.0f)) arrives here as 1.0f.
float floatOf(intptr_t value) {
    const auto bits = static_cast<uint32_t>(value);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

bool ok(HRESULT result) { return !failed(result); }

// Each setter keeps the first failure: a Direct3D error makes the state's result 0.
struct Apply {
    Direct3DDevice8* dev;
    bool good = true;
    // good is combined after the call, so every later call is still made after a failure, and good
    // stays false once any call has failed.
    void rs(RenderState state, uint32_t value) { good = ok(dev->SetRenderState(state, value)) && good; }
    void ts(int stage, TextureStageState state, uint32_t value) {
        good = ok(dev->SetTextureStageState(static_cast<uint32_t>(stage), state, value)) && good;
    }
    QuarveSetStateResult result(intptr_t value) const { return good ? done(value) : kFailed; }
};

bool hasCap(const Driver& d, CapsWord word) { return d.caps.word[word] != 0; }

// 0 is point, 1 is linear, and any other value is anisotropic; the refusal checks in apply limit
// the value to 0 to 2 first.
uint32_t filterOf(intptr_t value) { return value == 0 ? TexfPoint : value == 1 ? TexfLinear : TexfAnisotropic; }

uint32_t addressOf(intptr_t value) { return value == 0 ? TaddressClamp : value == 1 ? TaddressWrap : TaddressMirror; }

// The combine presets of STAGEBLEND; the result is 1, the preset's support word, or
// "refused" (status 4).
QuarveSetStateResult applyStageBlend(Driver& d, Apply& a, int s, intptr_t value) {
    // Stage 0 has no earlier stage, so the diffuse colour takes the place of the current result as
    // the second argument.
    const uint32_t a2 = s > 0 ? TaCurrent : TaDiffuse;
    auto textureCurrent = [&] {
        a.ts(s, TssColorArg1, TaTexture);
        a.ts(s, TssColorArg2, TaCurrent);
    };
    auto withAlpha = [&](uint32_t op) {
        textureCurrent();
        a.ts(s, TssColorOp, op);
        a.ts(s, TssAlphaOp, op);
        a.ts(s, TssAlphaArg1, TaTexture);
        a.ts(s, TssAlphaArg2, a2);
    };
    auto preset0 = [&] {
        if (s == 0) {
            a.ts(0, TssColorOp, TopModulate);
            a.ts(0, TssColorArg1, TaTexture);
            a.ts(0, TssColorArg2, TaDiffuse);
            a.ts(0, TssAlphaOp, TopModulate);
            a.ts(0, TssAlphaArg1, TaTexture);
            a.ts(0, TssAlphaArg2, TaDiffuse);
        } else {
            // With fewer than two stages the later stage is disabled; otherwise it passes the
            // texture colour and alpha through.
            const uint32_t op = d.gathered.numStages < 2 ? TopDisable : TopSelectArg1;
            a.ts(s, TssColorOp, op);
            a.ts(s, TssAlphaOp, op);
            textureCurrent();
            a.ts(s, TssAlphaArg1, TaTexture);
            a.ts(s, TssAlphaArg2, TaCurrent);
        }
    };
    const int v = static_cast<int>(value);
    bool supportWord = true;
    // Values not listed here are refused. Presets 0, 2, 20 and 21 succeed whenever the device
    // calls succeed; every other preset also needs its stageSupport word.
    switch (value) {
    case 0: preset0(); supportWord = false; break;
    case 1: withAlpha(TopAdd); break;
    case 2:
        textureCurrent();
        a.ts(s, TssAlphaArg1, TaTexture);
        a.ts(s, TssAlphaArg2, TaCurrent);
        a.ts(s, TssColorOp, TopDisable);
        a.ts(s, TssAlphaOp, TopDisable);
        supportWord = false;
        break;
    case 3: withAlpha(TopModulate); break;
    case 4:
        textureCurrent();
        a.ts(s, TssColorOp, TopSubtract);
        a.ts(s, TssAlphaOp, TopSelectArg1);
        break;
    case 5:
        a.ts(s, TssColorOp, TopSelectArg2);
        textureCurrent();
        a.ts(s, TssAlphaOp, TopAddSigned);
        a.ts(s, TssAlphaArg1, TaTexture | TaComplement);
        a.ts(s, TssAlphaArg2, TaCurrent);
        break;
    case 6: withAlpha(TopModulate2x); break;
    case 7: withAlpha(TopModulate4x); break;
    case 8:
        if (s == 0) {
            preset0();
        } else {
            textureCurrent();
            a.ts(s, TssAlphaArg1, TaTexture);
            a.ts(s, TssAlphaArg2, TaCurrent);
            a.ts(s, TssColorOp, TopBlendTextureAlpha);
            a.ts(s, TssAlphaOp, TopDisable);
        }
        break;
    case 9: withAlpha(TopAddSigned); break;
    case 10:
        if (s == 0) {
            a.ts(0, TssColorArg1, TaTexture);
            a.ts(0, TssColorArg2, TaTFactor);
            a.ts(0, TssColorOp, TopDotProduct3);
            a.ts(0, TssAlphaOp, TopSelectArg1);
            a.ts(0, TssAlphaArg1, TaTexture);
        } else {
            a.ts(s, TssColorArg1, TaDiffuse);
            a.ts(s, TssColorArg2, TaCurrent);
            a.ts(s, TssColorOp, TopModulate);
            a.ts(s, TssAlphaOp, TopSelectArg1);
            a.ts(s, TssAlphaArg1, TaCurrent);
        }
        break;
    case 11: case 12:
        a.ts(s, TssColorOp, value == 11 ? TopBumpEnvMap : TopBumpEnvMapLuminance);
        a.ts(s, TssColorArg1, TaTexture);
        a.ts(s, TssAlphaOp, TopDisable);
        a.ts(s, TssColorArg2, a2);
        break;
    case 20:
        textureCurrent();
        a.ts(s, TssColorOp, TopAdd);
        a.ts(s, TssAlphaOp, TopBlendFactorAlpha);
        a.ts(s, TssAlphaArg1, TaTexture);
        a.ts(s, TssAlphaArg2, TaTFactor);
        supportWord = false;
        break;
    case 21:
        textureCurrent();
        a.ts(s, TssAlphaArg1, TaTexture);
        a.ts(s, TssAlphaArg2, TaCurrent);
        a.ts(s, TssColorOp, TopBlendFactorAlpha);
        a.ts(s, TssAlphaOp, TopSelectArg1);
        supportWord = false;
        break;
    default:
        return kRefused;
    }
    // A Direct3D failure answers kFailed before support is considered.
    if (!a.good) return kFailed;
    if (!supportWord) return done(value);
    // The row is the stage and the column is the preset number. readCapabilities sets columns 10
    // to 12 from the dot-product and bump-map texture-op caps, so, for example, preset 11 on a
    // card without bump mapping sets the states but answers kFailed.
    const uint32_t word = d.stageSupport[s][v];
    return word ? done(value) : kFailed;
}

// BRIGHTNESS: the ramp saved at the first mode set, scaled by the value (0..4).
QuarveSetStateResult applyBrightness(Driver& d, intptr_t value) {
    // Refused unless full-screen gamma is supported, a device exists and the display is full
    // screen.
    if (!hasCap(d, kCapsFullScreenGamma) || !d.device || d.present.windowed) return kRefused;
    // For example, bitsOf(0.5f) halves every entry and bitsOf(2.0f) doubles them up to 65535; a
    // negative value gives an all-zero ramp.
    float scale = floatOf(value);
    if (!(scale > 0.0f)) scale = 0.0f;  // NaN too
    if (scale > 4.0f) scale = 4.0f;
    GammaRamp ramp;
    // Scales savedGamma, never the current ramp, so repeated calls do not compound.
    auto scaled = [scale](uint16_t entry) {
        const float v = static_cast<float>(entry) * scale;
        // Clamped before the cast, since converting a float above 65535 to uint16_t is undefined.
        return static_cast<uint16_t>(v >= 65535.0f ? 65535.0f : v);
    };
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = scaled(d.savedGamma.red[i]);
        ramp.green[i] = scaled(d.savedGamma.green[i]);
        ramp.blue[i] = scaled(d.savedGamma.blue[i]);
    }
    d.device->SetGammaRamp(0, &ramp);
    return done(value);
}

// DRAWUSER: an immediate draw from a record in host memory.
QuarveSetStateResult drawUser(Driver& d, const DrawUserRecord* record) {
    if (!record || !record->vertices) return kRefused;
    uint32_t stride;
    // Only the two vertex layouts that state 42 selects are accepted, at 32 and 40 bytes per
    // vertex.
    if (record->vertexFormat == 0x1C4) stride = 32;
    else if (record->vertexFormat == 0x2C4) stride = 40;
    else return kRefused;
    const uint32_t count = record->count;
    uint32_t primitives;
    switch (record->primitiveType) {
    // Primitive counts come from the vertex count. For example, 7 vertices give 2 primitives as a
    // triangle list and 5 as a strip; too few vertices give 0, which fails below.
    case PtPointList: primitives = count; break;
    case PtLineList: primitives = count / 2; break;
    case PtLineStrip: primitives = count >= 2 ? count - 1 : 0; break;
    case PtTriangleList: primitives = count / 3; break;
    case PtTriangleStrip: case PtTriangleFan: primitives = count >= 3 ? count - 2 : 0; break;
    default: return kRefused;
    }
    if (!prepareDevice()) return kFailed;
    if (primitives == 0) return kFailed;
    if (failed(d.device->SetVertexShader(record->vertexFormat))) return kFailed;
    const auto type = static_cast<PrimitiveType>(record->primitiveType);
    HRESULT result;
    // Draws indexed only when both an index array and a nonzero highest index are given. The
    // vertex range passed is highestIndex + 1, so 3 covers vertices 0 to 3.
    if (record->highestIndex != 0 && record->indices) {
        result = d.device->DrawIndexedPrimitiveUP(type, 0, record->highestIndex + 1u, primitives, record->indices,
                                                  FmtIndex16, record->vertices, stride);
    } else {
        result = d.device->DrawPrimitiveUP(type, primitives, record->vertices, stride);
    }
    // The batch draws with the driver's own vertex format.
    d.device->SetVertexShader(d.vertexFormat);
    return ok(result) ? done(1) : kFailed;
}

// Tries up to five times, 100 ms apart, with no delay before the first try. A ready device or one
// that only needs a reset counts as success; one still lost after the fifth test answers kFailed.
QuarveSetStateResult waitDevice(Driver& d) {
    if (!d.device) return kFailed;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) platform::clock().sleep(100);
        const HRESULT level = d.device->TestCooperativeLevel();
        if (level == kOk || level == kErrDeviceNotReset) return done(1);
    }
    return kFailed;
}

// States that may only be refused or stored without a device are answered first; all
// others open a scene, flush and then touch the device.
std::optional<QuarveSetStateResult> applyWithoutDevice(Driver& d, int id, intptr_t value) {
    switch (id) {
    // Fog values are only stored here; float states arrive as bit patterns.
    case 14: d.fogDensity = floatOf(value); return done(value);
    // Keeps only the low 24 bits, so -1 gives 0xFFFFFF.
    case 15: d.fogColour = static_cast<uint32_t>(value) & 0xFFFFFF; return done(value);
    case 20: case 105:
        // A nonzero value is a pointer to a host fog table to expand; 0 restores the default
        // table. Either way the table flag is set.
        if (value) expandFogTable(d, reinterpret_cast<const uint8_t*>(value));
        else setDefaultFogTable(d);
        d.fogTableFlag = true;
        return done(value);
    case 22: d.fogStart = floatOf(value); return done(value);
    case 23: d.fogEnd = floatOf(value); return done(value);
    case 67: d.clearDepth = floatOf(value); return done(value);
    case 75: d.fogDepthNear = floatOf(value); return done(value);
    case 76: d.fogDepthFar = floatOf(value); return done(value);
    // Copies the four guard-band limits into the host's buffer. Fails when any limit truncates to
    // 0 as an int, which includes the all-zero limits left for cards without a guard band.
    case 63: {
        if (!value) return kRefused;
        for (float limit : d.guardBand)
            if (static_cast<int>(limit) == 0) return kFailed;
        std::memcpy(reinterpret_cast<void*>(value), d.guardBand, sizeof d.guardBand);
        return done(1);
    }
    case 401:
        if (!value) return kRefused;
        // Copies the whole caps record, so the host buffer must hold sizeof d.caps bytes.
        std::memcpy(reinterpret_cast<void*>(value), &d.caps, sizeof d.caps);
        return done(value);
    case 410:
        // Writes the largest anisotropy into the host's int; refused when the card has no
        // anisotropy.
        if (!hasCap(d, kCapsAnisotropy)) return kRefused;
        if (!value) return kRefused;
        *reinterpret_cast<int32_t*>(value) = static_cast<int32_t>(d.maxAnisotropy);
        return done(value);
    case 440:
        if (!value) return kRefused;
        *reinterpret_cast<d3d8::Direct3DDevice8**>(value) = d.device;
        return done(value);
    default:
        // nullopt sends the id on to the later stages of apply.
        return std::nullopt;
    }
}

}  // namespace

// The order of the stages matters: refusals come before prepareDevice, so a rejected value never
// opens a scene or flushes. Ids that no stage recognises answer {0, 0}. s is the texture stage,
// used only by texture-stage states.
QuarveSetStateResult DeviceStates::apply(int id, int s, intptr_t value) {
    Driver& d = driver();
    if (auto answer = applyWithoutDevice(d, id, value)) return *answer;

    // Refusals that need no device.
    switch (id) {
    // These ids are always refused.
    case 0: case 49: case 50: case 51: return kRefused;
    case 2: if (value < 0 || value > 2) return kRefused; break;
    // Any depth mode, even 0, is refused without a depth surface.
    case 4: if (!d.depthSurface || value < 0 || value > 2) return kRefused; break;
    // Shade mode 2, specular Gouraud, needs the specular cap.
    case 6: if (value < 0 || value > 3 || (value == 2 && !hasCap(d, kCapsSpecularGouraud))) return kRefused; break;
    case 7: case 73: case 74:
        // Filter value 2 selects anisotropic filtering and needs the anisotropy cap.
        if (value < 0 || value > 2 || (value == 2 && !hasCap(d, kCapsAnisotropy))) return kRefused;
        break;
    case 8: if (!hasCap(d, kCapsLodBias)) return kRefused; break;
    case 10: if (value < 0 || value > 3) return kRefused; break;
    // Mip modes 0 and 1 are always accepted, and 3 only with linear mip filtering; 2 is refused.
    case 11: if (value != 0 && value != 1 && !(value == 3 && hasCap(d, kCapsLinearMip))) return kRefused; break;
    case 13: if (value < 0 || value > 2) return kRefused; break;
    // Besides the on and off switches 0 and 1, the fog formulas 2, 4 and 8 are accepted.
    case 21: if (value != 0 && value != 1 && value != 2 && value != 4 && value != 8) return kRefused; break;
    case 47: case 48: case 52: case 53: case 54: if (!d.stencil) return kRefused; break;
    case 56: case 104: if (value < 0 || value > 3) return kRefused; break;
    case 65: case 66: if (!hasCap(d, kCapsIndependentUv) || value < 0 || value > 2) return kRefused; break;
    case 405: if (!value) return kRefused; break;
    case 408: if (!value) return kRefused; break;
    case 411: if (!hasCap(d, kCapsAnisotropy)) return kRefused; break;
    case 409:
        // The texture-coordinate reset needs a vertex format with one or two texture sets.
        if (!(d.vertexFormat & (FvfTex1 | FvfTex2))) return kRefused;
        break;
    default: break;
    }

    // The host-side parts of states that also change the device.
    switch (id) {
    // Texture selection goes through the driver's texture entry point and touches no device state
    // here.
    case 1: return QUARVE_settexture(value) ? done(value) : kRefused;
    case 21:
        // Values 0 and 1 only record the switch and then go on to the device case below. A formula
        // is stored and clears fogTableFlag, without any device call.
        if (value == 0 || value == 1) d.fogSwitch = value == 1;
        else {
            d.fogFormula = static_cast<int>(value);
            d.fogTableFlag = false;
            return done(value);
        }
        break;
    case 35: return waitDevice(d);
    case 46: case 101: return applyBrightness(d, value);
    case 408: return drawUser(d, reinterpret_cast<const DrawUserRecord*>(value));
    // Binds the texture record named by the value to stage id - 430, so 432 gives stage 2.
    case 430: case 431: case 432: case 433: case 434: case 435: case 436: case 437: {
        TextureRecord* record = findTexture(value);
        if (!record) return kRefused;
        record->stage = id - 430;
        return done(value);
    }
    default: break;
    }

    // Any other id answers {0, 0} without opening the device.
    const bool knownDeviceState =
        (id >= 2 && id <= 13 && id != 9) || id == 21 || id == 24 || id == 36 || id == 40 || id == 41 || id == 42 ||
        (id >= 47 && id <= 54) || id == 56 || id == 57 || id == 64 || id == 65 || id == 66 || id == 68 ||
        id == 73 || id == 74 || id == 102 || id == 104 || id == 106 || (id >= 402 && id <= 407) || id == 409 ||
        id == 411 || id == 499;
    if (!knownDeviceState) return {0, 0};
    // State 12 is accepted without touching the device.
    if (id == 12) return done(value);
    if (!prepareDevice()) return kFailed;

    // Each case below returns through a.result, so one failed Direct3D call turns the answer into
    // kFailed.
    Apply a{d.device};
    switch (id) {
    case 2:
        d.cullMode = static_cast<int>(value);
        // 0 is no culling, 1 counter-clockwise and 2 clockwise; cullMode keeps the host's value.
        a.rs(RsCullMode, value == 0 ? CullNone : value == 1 ? CullCcw : CullCw);
        return a.result(value);
    case 3: {
        // The clear colour lives in the cache; the material has no use without lighting.
        return done(value);
    }
    case 4: {
        if (value == 0) {
            a.rs(RsZWriteEnable, 0);
            // Card class 13 keeps depth enabled with an always-pass compare when depth is off; all
            // other classes disable it.
            a.rs(RsZEnable, d.cardClass == 13 ? ZbTrue : ZbFalse);
            a.rs(RsZFunc, CmpAlways);
            return a.result(value);
        }
        a.rs(RsZWriteEnable, 1);
        a.rs(RsZEnable, ZbTrue);
        // depthCompare holds the comparison chosen by state 40.
        a.rs(RsZFunc, d.depthCompare);
        if (value == 2) {
            // W-buffering without the cap answers kFailed after the ordinary depth states have
            // already been set.
            if (!hasCap(d, kCapsWBuffer)) return kFailed;
            a.rs(RsZEnable, ZbUseW);
        }
        return a.result(value);
    }
    case 5:
        a.rs(RsDitherEnable, value != 0 ? 1 : 0);
        // The render state is set either way; without the dither cap the answer is kFailed.
        return hasCap(d, kCapsDither) ? a.result(value) : kFailed;
    case 6:
        // Shade mode 3 is accepted but changes nothing.
        if (value == 3) return done(value);
        d.shadeFlag = value != 0;
        a.rs(RsShadeMode, value == 0 ? ShadeFlat : ShadeGouraud);
        a.rs(RsSpecularEnable, value == 2 ? 1 : 0);
        return a.result(value);
    case 7:
        a.ts(s, TssMagFilter, filterOf(value));
        a.ts(s, TssMinFilter, filterOf(value));
        return a.result(value);
    case 8:
        a.ts(s, TssMipMapLodBias, static_cast<uint32_t>(value));
        return a.result(value);
    case 10:
        // Only 0 and 2 change blending; 1 and 3 are accepted without a device call.
        if (value == 0 || value == 2) a.rs(RsAlphaBlendEnable, value == 2 ? 1 : 0);
        return a.result(value);
    case 11:
        a.ts(s, TssMipFilter, value == 0 ? TexfNone : value == 1 ? TexfPoint : TexfLinear);
        return a.result(value);
    case 13:
        a.ts(s, TssAddressU, addressOf(value));
        a.ts(s, TssAddressV, addressOf(value));
        return a.result(value);
    case 21:
        a.rs(RsFogEnable, 0);
        a.rs(RsFogTableMode, FogNone);
        return a.result(value);
    case 24: case 102:
        // Clamped to 16, so 20 is set as 16 while the answer still carries 20.
        a.rs(RsZBias, static_cast<uint32_t>(value > 16 ? 16 : value));
        return a.result(value);
    case 36:
        if (value != 0) {
            a.rs(RsAlphaTestEnable, 1);
            a.rs(RsAlphaFunc, d.alphaCompare);
            a.rs(RsAlphaRef, static_cast<uint32_t>(value));
        } else {
            a.rs(RsAlphaTestEnable, 0);
            a.rs(RsAlphaFunc, CmpAlways);
        }
        return a.result(value);
    case 40:
        if (value >= 0 && value <= 7) {
            // The host's 0 to 7 compares map onto the device value one higher, so 3 gives 4.
            // Values outside that range are accepted with no call; state 64 works the same way.
            d.depthCompare = static_cast<uint32_t>(value + 1);
            a.rs(RsZFunc, d.depthCompare);
        }
        return a.result(value);
    case 41: return applyStageBlend(d, a, s, value);
    case 42:
        if (value == 0 || value == 1) {
            // Batch positions count vertices of the old size: start the buffer afresh.
            if (d.vertexSize != (value == 0 ? 32 : 40)) restartBatch();
            d.vertexSize = value == 0 ? 32 : 40;
            d.vertexFormat = value == 0 ? 0x1C4 : 0x2C4;
            a.ts(0, TssTexCoordIndex, 0);
            // Stage 1 reads texture set 0 with the 32-byte layout and set 1 with the 40-byte
            // layout.
            a.ts(1, TssTexCoordIndex, static_cast<uint32_t>(value));
        }
        return a.result(value);
    case 47:
        if (value == 0 || value == 1) a.rs(RsStencilEnable, static_cast<uint32_t>(value));
        return a.result(value);
    case 48:
        if (value >= 0 && value <= 7) a.rs(RsStencilFunc, static_cast<uint32_t>(value + 1));
        return a.result(value);
    case 52: case 53: case 54: {
        const RenderState state = id == 52 ? RsStencilFail : id == 53 ? RsStencilZFail : RsStencilPass;
        // Values 0 to 5 map one higher, 7 increments and 8 decrements; 6 and any other value are
        // accepted with no call.
        if (value >= 0 && value <= 5) a.rs(state, static_cast<uint32_t>(value + 1));
        else if (value == 7) a.rs(state, StencilIncr);
        else if (value == 8) a.rs(state, StencilDecr);
        return a.result(value);
    }
    case 56: case 104: {
        static constexpr uint32_t kSource[] = {BlendSrcAlpha, BlendSrcAlpha, BlendZero, BlendDestColor};
        static constexpr uint32_t kDestination[] = {BlendInvSrcAlpha, BlendOne, BlendInvSrcAlpha, BlendZero};
        // The refusal checks above already limit value to 0 to 3, the size of both tables.
        uint32_t source = kSource[value];
        // Classes 1 and 3 use a source factor of one for mode 1.
        if (value == 1 && (d.cardClass == 1 || d.cardClass == 3)) source = BlendOne;
        a.rs(RsSrcBlend, source);
        a.rs(RsDestBlend, kDestination[value]);
        return a.result(value);
    }
    case 57: case 106:
        a.rs(RsZWriteEnable, value != 0 ? 1 : 0);
        return a.result(value);
    case 64:
        if (value >= 0 && value <= 7) {
            d.alphaCompare = static_cast<uint32_t>(value + 1);
            a.rs(RsAlphaFunc, d.alphaCompare);
        }
        return a.result(value);
    case 65: case 66:
        a.ts(s, id == 65 ? TssAddressU : TssAddressV, addressOf(value));
        return a.result(value);
    case 68:
        a.ts(s, TssTexCoordIndex, static_cast<uint32_t>(value));
        return kFailed;  // never cached
    case 73: case 74:
        a.ts(s, id == 73 ? TssMinFilter : TssMagFilter, filterOf(value));
        return a.result(value);
    case 402: case 403: {
        static constexpr uint32_t kFactors[] = {BlendOne,         BlendZero,         BlendSrcAlpha,   BlendInvSrcAlpha,
                                                BlendDestAlpha,   BlendInvDestAlpha, BlendSrcColor,   BlendDestColor,
                                                BlendInvSrcColor, BlendInvDestColor};
        // Indexes the ten host blend factors in order; a value outside 0 to 9 is accepted with no
        // call.
        if (value >= 0 && value <= 9) a.rs(id == 402 ? RsSrcBlend : RsDestBlend, kFactors[value]);
        return a.result(value);
    }
    case 404:
        a.rs(RsTextureFactor, static_cast<uint32_t>(value));
        return a.result(value);
    case 405: {
        float matrix[4];
        // value points at four floats in host memory. They are copied into bumpMatrix so
        // reapplyDeviceStates can send them again after a mode set.
        std::memcpy(matrix, reinterpret_cast<const void*>(value), sizeof matrix);
        std::memcpy(d.bumpMatrix[s], matrix, sizeof matrix);
        a.ts(s, TssBumpEnvMat00, bitsOf(matrix[0]));
        a.ts(s, TssBumpEnvMat01, bitsOf(matrix[1]));
        a.ts(s, TssBumpEnvMat10, bitsOf(matrix[2]));
        a.ts(s, TssBumpEnvMat11, bitsOf(matrix[3]));
        return a.result(value);
    }
    case 406: case 407:
        a.ts(s, id == 406 ? TssBumpEnvLScale : TssBumpEnvLOffset, static_cast<uint32_t>(value));
        return a.result(value);
    case 409:
        a.ts(0, TssTexCoordIndex, 0);
        a.ts(1, TssTexCoordIndex, (d.vertexFormat & FvfTex2) ? 1 : 0);
        return kFailed;  // never cached
    case 411: {
        const auto largest = static_cast<intptr_t>(d.maxAnisotropy);
        // Clamped to the device's largest anisotropy, so 16 on a card limited to 8 sets 8.
        a.ts(s, TssMaxAnisotropy, static_cast<uint32_t>(value < largest ? value : largest));
        return a.result(value);
    }
    case 499:
        a.rs(RsClipping, static_cast<uint32_t>(value));
        return a.result(value);
    default:
        return done(value);
    }
}

// Detects the processor and chooses the memory routines first, then sets every default through
// QUARVE_setstate so each takes the normal path of cache and device. Environment settings override
// most of the defaults.
void DeviceStates::applyDefaults() {
    Driver& d = driver();
    d.processor = detectProcessor(machineCpuid(), environmentValue);
    driverMemoryRoutines() = chooseMemoryRoutines(d.processor);

    auto set = [](int address, intptr_t value) { QUARVE_setstate(address, value); };
    auto env = [](const char* name, intptr_t fallback) { return environmentSetting(name, fallback); };
    set(304, env("HINT", 0));
    set(1, 0);
    set(2, env("CULL", 1));
    set(7, env("FILTER", 1));
    set(6, env("SHADE", 1));
    set(10, env("TRANSPARENCY", 2));
    set(36, env("ALPHATEST", 16));
    set(64, env("ALPHACMP", 4));
    set(11, env("MIPMAP", 1));
    set(3, env("BACKGROUNDCOLOUR", 0));
    set(12, env("CHROMACOLOUR", 0));
    set(5, env("DITHER", 1));
    set(20, 0);
    set(21, env("FOGMODE", 0));
    set(14, env("FOGDENSITY", 0));
    set(22, env("STATE_FOGZNEAR", 0));
    set(23, env("FOGZFAR", 0x3F800000));
    set(15, env("FOGCOLOUR", -1));
    set(70, env("INDEXSIZE", 4));
    set(56, env("ALPHA", 0));
    set(13, env("TEXTURECLAMP", 0));
    set(46, bitsOf(1.0f));
    set(24, env("DEPTHBIAS", 0));
    set(8, 0);
    set(42, 0);
    set(41, 0);
    set(41 + 0x10000, 2);
    set(43, env("BACKBUFFERTYPE", 1));
    set(17, env("FLATFANS", 1));
    set(16, env("LINEWIDTH", 1));
    set(47, env("STENCILBUFFER", 0));
    // Static, so the pointer handed to state 58 outlives this call.
    static const char kDisplayModeText[] = "DX8";
    set(58, env("DISPLAYMODE", reinterpret_cast<intptr_t>(kDisplayModeText)));
    set(305, env("LINEDOUBLE", 0));
    set(59, 0);
    set(67, bitsOf(1.0f));
    set(60, env("FLIPRATE", 1));
    set(61, env("SHAMELESSPLUG", 0));
    set(4, 1);
    // The depth mode comes from the environment, or is 1 when the device has depth bits. If mode 1
    // is answered with value 0, W-buffer mode 2 is tried instead.
    const intptr_t depth = env("DEPTHBUFFER", d.depthBits > 0 ? 1 : 0);
    if (QUARVE_setstate(4, depth).value == 0 && depth == 1) set(4, 2);
    set(40, env("DEPTHCMP", 3));
    set(71, env("LOG", 1));
}

bool DeviceStates::selectWindow(int id) { return QUARVE_window(id) != 0; }

// Locks and at once unlocks the window, answering 1 when a lock record came back.
intptr_t DeviceStates::probeLock() {
    LockInfo* info = QUARVE_lockwindow();
    QUARVE_unlockwindow(0);
    return info ? 1 : 0;
}

void DeviceStates::unlockWindow() { releaseLock(); }

void DeviceStates::flush() { flushBatch(); }

// Releases the lock first; a pending batch is drawn only while a scene is open.
void DeviceStates::releaseForModeSet() {
    Driver& d = driver();
    releaseLock();
    if (d.sceneOpen) flushBatch();
}

void DeviceStates::resetTextures() { freeAllTextures(); }

void clearAppliedStates() { g_applied.reset(); }

// Ids without a dense index and stages outside 0 to kStageCount-1 are ignored.
void noteAppliedState(int id, int stage) {
    if (const auto index = StateCache::denseIndex(id); index && stage >= 0 && stage < kStageCount)
        g_applied.set(static_cast<std::size_t>(stage * StateCache::kIdCount + *index));
}

// After a mode set, applies the fixed states, then each listed id at every stage noted as applied,
// with its cached value or 0. After that come the bump matrices, the viewport and the texture
// bindings.
void reapplyDeviceStates() {
    Driver& d = driver();
    applyFixedStates(d);
    // Only states whose cached value says everything about the device's setting.
    static constexpr int kReplayed[] = {2,  4,  5,  6,  7,  8,  10, 11, 13, 24, 36,  40,  41,  42,  47,  48,  52,
                                        53, 54, 56, 57, 64, 65, 66, 73, 74, 102, 104, 106, 402, 403, 404, 406, 407, 411};
    for (int id : kReplayed) {
        const auto index = StateCache::denseIndex(id);
        for (int stage = 0; stage < kStageCount; ++stage) {
            if (!g_applied.test(static_cast<std::size_t>(stage * StateCache::kIdCount + *index))) continue;
            deviceStates().apply(id, stage, d.cache.get(id, stage).value_or(0));
        }
    }
    // State 405 carries a pointer as its value, so it is replayed with the copy kept in bumpMatrix
    // instead of a cached value.
    const auto bump = *StateCache::denseIndex(405);
    for (int stage = 0; stage < kStageCount; ++stage)
        if (g_applied.test(static_cast<std::size_t>(stage * StateCache::kIdCount + bump)))
            deviceStates().apply(405, stage, reinterpret_cast<intptr_t>(d.bumpMatrix[stage]));
    applyViewport();
    rebindTextures();
}

DeviceStates& deviceStates() { return *g_current; }

// Null restores the built-in instance.
void setDeviceStates(DeviceStates* states) { g_current = states ? states : &g_standard; }

}  // namespace quarve
