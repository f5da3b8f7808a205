/*
 * Drives the state interface through QUARVE_setstate and QUARVE_getstate. Each call is checked
 * three ways: the returned value and status, what the cache reports afterwards, and the render and
 * texture stage states the device then holds. Most rows sit in one table run in order, so a row
 * may rely on state left by earlier rows. The remaining tests cover answers written to host
 * memory, stage blend presets as drawn, the state callback, fog table expansion, brightness, and
 * defaults taken from the environment at mode set.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "dx8/Driver.h"
#include "dx8/tests/DrawFixture.h"

namespace {

using namespace d3d8;
using quarve_test::DrawTest;
using quarve_test::floatWord;
using quarve_test::ScopedEnvironment;
using quarve_test::vertex;

using StateModel = DrawTest;

// Reads a render state back from the fixture's device. Starting at 0 means a failed read compares
// as 0.
uint32_t renderState(RenderState state) {
    uint32_t value = 0;
    quarve::driver().device->GetRenderState(state, &value);
    return value;
}

uint32_t stageState(int stage, TextureStageState state) {
    uint32_t value = 0;
    quarve::driver().device->GetTextureStageState(static_cast<uint32_t>(stage), state, &value);
    return value;
}

// One device-side expectation. kind picks whether state is read as a render state or as a texture
// stage state of stage.
struct Effect {
    enum Kind { None, Render, Stage } kind = None;
    int stage = 0;
    uint32_t state = 0;
    uint32_t value = 0;
};
Effect rs(RenderState state, uint32_t value) { return {Effect::Render, 0, state, value}; }
Effect ts(int stage, TextureStageState state, uint32_t value) { return {Effect::Stage, stage, state, value}; }

// One state call. address is the id, whose upper half selects the stage, as 0x20007 does for stage
// 2; value is passed in, and result and status are the expected answer.
struct Row {
    const char* name;
    int address;
    intptr_t value;
    intptr_t result;
    intptr_t status;
    intptr_t cached;  // QUARVE_getstate(address) after; kUnchanged when a refusal keeps it
    // Device states checked after the call. Refused rows list none.
    std::vector<Effect> effects;
};
// Sentinel for cached. The check then compares against what QUARVE_getstate gave before the call,
// so a refused row expects the cache to be left as it was.
constexpr intptr_t kUnchanged = -12345;

TEST_F(StateModel, StatesAndTheirEffectsOnTheDevice) {
    // Accepted rows mostly expect their value back, but a value of 0 answers 1 while the cache
    // holds 0. Refused rows answer 0 with status 4. Order matters: the compare-9 row expects the
    // less function left by the row before it, and the 0x80000 row leaves stage 0 at 1 for the
    // check after the loop.
    const Row rows[] = {
        {"filter point on stage 2", 0x20007, 0, 1, 0, 0, {ts(2, TssMagFilter, TexfPoint), ts(2, TssMinFilter, TexfPoint)}},
        {"anisotropic stage 2", 0x20007, 2, 2, 0, 2, {ts(2, TssMagFilter, TexfAnisotropic)}},
        {"high part 0x80000 is stage 0", 0x80007, 1, 1, 0, 1, {ts(0, TssMagFilter, TexfLinear)}},
        {"id 0 refused", 0, 1, 0, 4, kUnchanged, {}},
        {"id 49 refused", 49, 1, 0, 4, kUnchanged, {}},
        {"cull 3 refused", 2, 3, 0, 4, kUnchanged, {}},
        {"cull 1 ccw", 2, 1, 1, 0, 1, {rs(RsCullMode, CullCcw)}},
        {"cull 2 cw", 2, 2, 2, 0, 2, {rs(RsCullMode, CullCw)}},
        {"cull 0 none", 2, 0, 1, 0, 0, {rs(RsCullMode, CullNone)}},
        {"depth bias 40 caps at 16", 24, 40, 40, 0, 40, {rs(RsZBias, 16)}},
        {"depth bias alias 102", 102, 3, 3, 0, 3, {rs(RsZBias, 3)}},
        {"depth buffer 1", 4, 1, 1, 0, 1, {rs(RsZEnable, ZbTrue), rs(RsZWriteEnable, 1), rs(RsZFunc, CmpLessEqual)}},
        {"depth buffer 0", 4, 0, 1, 0, 0, {rs(RsZEnable, ZbFalse), rs(RsZWriteEnable, 0), rs(RsZFunc, CmpAlways)}},
        {"depth buffer 3 refused", 4, 3, 0, 4, kUnchanged, {}},
        {"shade 0 flat", 6, 0, 1, 0, 0, {rs(RsShadeMode, ShadeFlat), rs(RsSpecularEnable, 0)}},
        {"shade 2 specular", 6, 2, 2, 0, 2, {rs(RsShadeMode, ShadeGouraud), rs(RsSpecularEnable, 1)}},
        {"shade 5 refused", 6, 5, 0, 4, kUnchanged, {}},
        {"transparency 2", 10, 2, 2, 0, 2, {rs(RsAlphaBlendEnable, 1)}},
        {"transparency 0", 10, 0, 1, 0, 0, {rs(RsAlphaBlendEnable, 0)}},
        {"transparency 4 refused", 10, 4, 0, 4, kUnchanged, {}},
        {"mipmap 2 refused", 11, 2, 0, 4, kUnchanged, {}},
        {"mipmap 3 linear", 11, 3, 3, 0, 3, {ts(0, TssMipFilter, TexfLinear)}},
        {"texture clamp mirror on stage 1", 0x1000D, 2, 2, 0, 2,
         {ts(1, TssAddressU, TaddressMirror), ts(1, TssAddressV, TaddressMirror)}},
        {"address v wrap", 66, 1, 1, 0, 1, {ts(0, TssAddressV, TaddressWrap)}},
        {"fog mode 3 refused", 21, 3, 0, 4, kUnchanged, {}},
        {"fog mode 1", 21, 1, 1, 0, 1, {rs(RsFogEnable, 0), rs(RsFogTableMode, FogNone)}},
        {"alpha test 0x40", 36, 0x40, 0x40, 0, 0x40,
         {rs(RsAlphaTestEnable, 1), rs(RsAlphaFunc, CmpGreater), rs(RsAlphaRef, 0x40)}},
        {"alpha test off", 36, 0, 1, 0, 0, {rs(RsAlphaTestEnable, 0), rs(RsAlphaFunc, CmpAlways)}},
        {"depth compare less", 40, 1, 1, 0, 1, {rs(RsZFunc, CmpLess)}},
        {"depth compare 9 accepted, no change", 40, 9, 9, 0, 9, {rs(RsZFunc, CmpLess)}},
        {"alpha 1 adds", 56, 1, 1, 0, 1, {rs(RsSrcBlend, BlendSrcAlpha), rs(RsDestBlend, BlendOne)}},
        {"alpha 3 multiplies", 104, 3, 3, 0, 3, {rs(RsSrcBlend, BlendDestColor), rs(RsDestBlend, BlendZero)}},
        {"alpha 4 refused", 56, 4, 0, 4, kUnchanged, {}},
        {"depth write 5", 57, 5, 5, 0, 5, {rs(RsZWriteEnable, 1)}},
        {"raw source blend destalpha", 402, 4, 4, 0, 4, {rs(RsSrcBlend, BlendDestAlpha)}},
        {"raw dest blend invdestcolour", 403, 9, 9, 0, 9, {rs(RsDestBlend, BlendInvDestColor)}},
        {"texture factor", 404, 0x11223344, 0x11223344, 0, 0x11223344, {rs(RsTextureFactor, 0x11223344)}},
        {"anisotropy capped", 0x1019B, 9, 9, 0, 9, {ts(1, TssMaxAnisotropy, 4)}},
        {"min filter point", 73, 0, 1, 0, 0, {ts(0, TssMinFilter, TexfPoint)}},
        {"mag filter 3 refused", 74, 3, 0, 4, kUnchanged, {}},
        {"texcoord index never cached", 0x10044, 1, 0, 0, kUnchanged, {ts(1, TssTexCoordIndex, 1)}},
        {"clipping", 499, 1, 1, 0, -1, {rs(RsClipping, 1)}},
        {"null guard band refused", 63, 0, 0, 4, kUnchanged, {}},
        {"null bump matrix refused", 405, 0, 0, 4, kUnchanged, {}},
        {"null user draw refused", 408, 0, 0, 4, kUnchanged, {}},
        {"null anisotropy answer refused", 410, 0, 0, 4, kUnchanged, {}},
        {"null capability record refused", 401, 0, 0, 4, kUnchanged, {}},
        {"null device answer refused", 440, 0, 0, 4, kUnchanged, {}},
        {"unknown texture handle refused", 431, 0x1234560, 0, 4, kUnchanged, {}},
        {"hint not cached", 304, 5, 0, 0, kUnchanged, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read before the call so kUnchanged rows can compare against it.
        const intptr_t before = QUARVE_getstate(row.address);
        const QuarveSetStateResult r = QUARVE_setstate(row.address, row.value);
        EXPECT_EQ(r.value, row.result);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(QUARVE_getstate(row.address), row.cached == kUnchanged ? before : row.cached);
        for (const Effect& e : row.effects) {
            // The state id is streamed so a failure names the effect that differed.
            if (e.kind == Effect::Render) EXPECT_EQ(renderState(static_cast<RenderState>(e.state)), e.value) << e.state;
            else EXPECT_EQ(stageState(e.stage, static_cast<TextureStageState>(e.state)), e.value) << e.state;
        }
    }
    // Values left by the table: 1 from the 0x80007 row and 2 from the anisotropic stage 2 row.
    EXPECT_EQ(QUARVE_getstate(7), 1);  // stage 0 keeps its own value
    EXPECT_EQ(QUARVE_getstate(0x20007), 2);
    // Set outside the table so the cached values can be read back directly.
    QUARVE_setstate(74, 1);
    QUARVE_setstate(104, 2);
    EXPECT_EQ(QUARVE_getstate(74), 1);
    EXPECT_EQ(QUARVE_getstate(104), 2);
    // After the table, id 100 is expected to read 0 and ids 75 and 99 to read -1.
    EXPECT_EQ(QUARVE_getstate(100), 0);
    EXPECT_EQ(QUARVE_getstate(75), -1);
    EXPECT_EQ(QUARVE_getstate(99), -1);
}

// Value 1 turns the switch on. Value 4 keeps it on while recording 4 as the formula, and value 0
// clears it.
TEST_F(StateModel, FogModeFormulaKeepsTheSwitch) {
    QUARVE_setstate(21, 1);
    EXPECT_EQ(QUARVE_setstate(21, 4).value, 4);
    EXPECT_TRUE(quarve::driver().fogSwitch);
    EXPECT_EQ(quarve::driver().fogFormula, 4);
    QUARVE_setstate(21, 0);
    EXPECT_FALSE(quarve::driver().fogSwitch);
}

TEST_F(StateModel, HostMemoryAnswers) {
    // Each value here is a host address. The driver writes its answer into that memory.
    float guard[4] = {};
    EXPECT_EQ(QUARVE_setstate(63, reinterpret_cast<intptr_t>(guard)).value, 1);
    // The guard band answer fills the four floats; the first and last are checked.
    EXPECT_EQ(guard[0], -4096.0f);
    EXPECT_EQ(guard[3], 4095.0f);
    EXPECT_EQ(QUARVE_getstate(63), 0);  // not cached
    DriverCaps caps{};
    // The capability answer returns the same address and copies the driver's caps byte for byte.
    EXPECT_EQ(QUARVE_setstate(401, reinterpret_cast<intptr_t>(&caps)).value, reinterpret_cast<intptr_t>(&caps));
    EXPECT_EQ(std::memcmp(&caps, &quarve::driver().caps, sizeof caps), 0);
    int32_t anisotropy = 0;
    EXPECT_EQ(QUARVE_setstate(410, reinterpret_cast<intptr_t>(&anisotropy)).status, 0);
    // 4 matches the cap seen in the anisotropy row of the table.
    EXPECT_EQ(anisotropy, 4);
    d3d8::Direct3DDevice8* device = nullptr;
    QUARVE_setstate(440, reinterpret_cast<intptr_t>(&device));
    EXPECT_EQ(device, quarve::driver().device);
    const float matrix[4] = {0.5f, -0.25f, 0.125f, 2.0f};
    // Stage 1 is reached through the 0x10000 offset. The four floats each land in a stage state as
    // their bit pattern, so entries 1 and 3 show up in 01 and 11.
    EXPECT_EQ(QUARVE_setstate(0x10000 + 405, reinterpret_cast<intptr_t>(matrix)).status, 0);
    EXPECT_EQ(stageState(1, TssBumpEnvMat01), floatWord(-0.25f));
    EXPECT_EQ(stageState(1, TssBumpEnvMat11), floatWord(2.0f));
}

TEST_F(StateModel, StageBlendPresetsAndSupportWords) {
    // Preset 3 modulates but its support word is 0: result 0 and the cache keeps 2.
    const intptr_t before = QUARVE_getstate(0x10029);
    EXPECT_EQ(QUARVE_setstate(0x10029, 3).value, 0);
    EXPECT_EQ(QUARVE_getstate(0x10029), before);
    EXPECT_EQ(stageState(1, TssColorOp), TopModulate);
    EXPECT_EQ(QUARVE_setstate(0x10029, 10).value, 10);  // the device has DOTPRODUCT3
    EXPECT_EQ(stageState(1, TssColorArg1), TaDiffuse);
    // Stage 0 preset 30 is refused with status 4. Preset 5 answers 0, yet it still sets the alpha
    // arguments to complemented texture and current.
    EXPECT_EQ(QUARVE_setstate(41, 30).status, 4);
    EXPECT_EQ(QUARVE_setstate(41, 5).value, 0);
    EXPECT_EQ(stageState(0, TssAlphaArg1), static_cast<uint32_t>(TaTexture | TaComplement));
    EXPECT_EQ(stageState(0, TssAlphaArg2), TaCurrent);
}

TEST_F(StateModel, StageBlendPresetsAsDrawn) {
    // A 4x4 texture of a single texel colour, point-filtered on stage 0 with stage 1 off, so each
    // quad's centre shows only what the preset does.
    const TextureHandle texture = QUARVE_talloc(4, 4, 6, 0, 0);
    ASSERT_NE(texture, 0);
    std::vector<uint32_t> texels(16, 0xFF204080u);
    ASSERT_EQ(QUARVE_tupdate(texture, texels.data(), nullptr), texture);
    ASSERT_EQ(QUARVE_settexture(texture), 1);
    QUARVE_setstate(7, 0);
    QUARVE_setstate(0x10029, 2);  // stage 1 off
    // With diffuse 0x102030, preset 1 adds per channel: 0x20+0x10, 0x40+0x20 and 0x80+0x30 give
    // 0x3060B0. Presets 0, 3 and 21 show the texel unchanged with the diffuse used for them here.
    struct Case {
        intptr_t preset;
        uint32_t diffuse, expected;
    } cases[] = {{0, 0xFFFFFFFFu, 0x204080}, {1, 0xFF102030u, 0x3060B0}, {3, 0xFFFFFFFFu, 0x204080},
                 {4, 0xFF102030u, 0x102050}, {21, 0xFF102030u, 0x204080}};
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        QUARVE_setstate(41, c.preset);
        // An 8x8 quad at x, sampled at its centre. x steps by 20, so the quads never overlap.
        ScreenVertex a = vertex(x, 10, c.diffuse, 0, 0), b = vertex(x + 8, 10, c.diffuse, 1, 0),
                     e = vertex(x + 8, 18, c.diffuse, 1, 1), f = vertex(x, 18, c.diffuse, 0, 1);
        ASSERT_EQ(QUARVE_drawquad(&a, &b, &e, &f), 1);
        EXPECT_EQ(pixel(x + 4, 14), c.expected);
        x += 20;
    }
}

TEST_F(StateModel, StateCallbackGetsTheIdWithoutItsStage) {
    // Static because a captureless lambda, turned into a plain function pointer by the unary plus,
    // cannot reach a local.
    static std::vector<std::pair<int, intptr_t>> calls;
    calls.clear();
    QUARVE_setstate(39, reinterpret_cast<intptr_t>(+[](int id, intptr_t value) { calls.emplace_back(id, value); }));
    // Cleared again so only calls made after registration are counted.
    calls.clear();
    // Stage 3 with id 7; the callback is expected to get 7 without the stage part.
    QUARVE_setstate(0x30007, 1);
    QUARVE_setstate(2, 7);  // refused: no call
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 7);
    EXPECT_EQ(calls[0].second, 1);
    // Unregisters so later calls no longer log into this vector.
    QUARVE_setstate(39, 0);
}

TEST_F(StateModel, FogTableExpansion) {
    uint8_t source[64];
    // Source entry k is 4k, except the last, which is 200.
    for (int k = 0; k < 64; ++k) source[k] = static_cast<uint8_t>(k * 4);
    source[63] = 200;
    EXPECT_EQ(QUARVE_setstate(20, reinterpret_cast<intptr_t>(source)).status, 0);
    const uint8_t* t = quarve::driver().fogTable;
    // The 64 entries spread over 256. Entry 4k is source k, and the three entries between step a
    // third and two thirds toward the next: t[5] = 4 + int(1.32) = 5 and t[6] = 4 + int(2.68) = 6.
    EXPECT_EQ(t[4], 4);
    EXPECT_EQ(t[5], 4 + static_cast<int>(0.33 * 4));
    EXPECT_EQ(t[6], 4 + static_cast<int>(0.67 * 4));
    EXPECT_EQ(t[7], 8);
    // Entry 249 interpolates from 248 toward 200: 248 + int(-15.84) = 233.
    EXPECT_EQ(t[4 * 62 + 1], 248 + static_cast<int>(0.33 * (200 - 248)));
    EXPECT_EQ(t[255], 200);  // the last entry repeats itself
    EXPECT_TRUE(quarve::driver().fogTableFlag);
    // Fog mode 2 clears the table flag.
    QUARVE_setstate(21, 2);
    EXPECT_FALSE(quarve::driver().fogTableFlag);
    // A null table gives the default, which runs from 255 down to 0.
    QUARVE_setstate(20, 0);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[255], 0);
}

TEST_F(StateModel, BrightnessScalesTheSavedRamp) {
    // The float goes in as its bit word, and 2.0 doubles the ramp. Entry 10 gives 2 * 10 * 257 =
    // 5140, while entry 200 would give 102800 and saturates at 0xFFFF.
    EXPECT_EQ(QUARVE_setstate(46, floatWord(2.0f)).status, 0);
    GammaRamp ramp;
    quarve::driver().device->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[10], 2 * 10 * 257);
    EXPECT_EQ(ramp.green[200], 0xFFFF);
    // The alias id 101 takes 9.0 and limits it to 4, so entry 10 reads 4 * 10 * 257.
    QUARVE_setstate(101, floatWord(9.0f));  // clamped to 4
    quarve::driver().device->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.blue[10], 4 * 10 * 257);
    // A negative factor drives even the top entry to 0.
    QUARVE_setstate(46, floatWord(-1.0f));
    quarve::driver().device->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.blue[255], 0);
}

class StateDefaults : public quarve_test::DriverTest {};

// Each case runs init and a mode set afresh, since the cull default is read then. DX8_CULL wins
// over QUARVE_CULL, as the second case shows, and with neither set cull is 1, counter-clockwise.
TEST_F(StateDefaults, CullFromTheEnvironment) {
    struct Case {
        const char* dx8;
        const char* quarve;
        intptr_t cull;
        uint32_t mode;
    } cases[] = {{nullptr, nullptr, 1, CullCcw}, {"0", "2", 0, CullNone}, {nullptr, "2", 2, CullCw}};
    for (const Case& c : cases) {
        ScopedEnvironment dx8("DX8_CULL", c.dx8), quarve("QUARVE_CULL", c.quarve);
        ASSERT_GT(QUARVE_init(), 0);
        ASSERT_EQ(QUARVE_setvideomode(7, 2, 0), 1);
        EXPECT_EQ(QUARVE_getstate(2), c.cull);
        EXPECT_EQ(renderState(RsCullMode), c.mode);
        QUARVE_restore();
    }
}

// Here the mode set's last argument is 0, which the test ties to having no depth buffer. Both
// depth-buffer values are refused, while the other defaults read as listed.
TEST_F(StateDefaults, WithoutDepthBufferTheDepthStatesAreRefused) {
    ASSERT_GT(QUARVE_init(), 0);
    ASSERT_EQ(QUARVE_setvideomode(7, 2, 0), 1);
    EXPECT_EQ(QUARVE_setstate(4, 1).status, 4);
    EXPECT_EQ(QUARVE_setstate(4, 0).status, 4);
    EXPECT_EQ(QUARVE_getstate(3), 0);
    EXPECT_EQ(QUARVE_getstate(36), 16);
    EXPECT_EQ(QUARVE_getstate(40), 3);
    EXPECT_EQ(QUARVE_getstate(0x10029), 2);
    EXPECT_EQ(QUARVE_getstate(70), 4);
    QUARVE_restore();
}

}  // namespace
