/*
 * Checks the device's rasteriser pixel by pixel on a 48x48 X8R8G8B8 target with D24S8 depth. It
 * tests coverage, perspective colour, mip level choice, bump offsets and W-buffer depth against
 * ReferenceTriangle. It also checks exact values for texel formats, addressing and filters, blend,
 * depth and stencil tables, flat strips, lines, points and viewports. Last, it checks that the
 * span loops agree with the per-pixel path. RasterTest's SetUp creates the device and its base
 * states; draw wraps one DrawPrimitiveUP in a scene, and pixel reads the back buffer's RGB. Random
 * scenes use fixed seeds, so every run draws the same triangles.
 */
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d8/D3DX8.h"
#include "platform/d3d8/PixelFormats.h"
#include "platform/d3d8/tests/DeviceFixture.h"
#include "platform/d3d8/tests/ReferenceRasterizer.h"

namespace {

using namespace d3d8;
using d3d8_test::DeviceTest;
using d3d8_test::parameters;
using d3d8_test::RefVertex;
using d3d8_test::ReferenceTriangle;

// One vertex as kFvf lays it out: a screen position with z and reciprocal w, diffuse and specular
// colours, and one texture coordinate pair, 32 bytes in all.
struct Vert {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
constexpr uint32_t kFvf = FvfXyzRhw | FvfDiffuse | FvfSpecular | FvfTex1;
constexpr int kSize = 48;

class RasterTest : public DeviceTest {
protected:
    // Each raster case starts on a fresh 48x48 device with culling, depth testing and lighting
    // off, and with target, depth and stencil cleared.
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(create(parameters(kSize, kSize, FmtX8R8G8B8, true, FmtD24S8)), kOk);
        device->SetVertexShader(kFvf);
        device->SetRenderState(RsCullMode, CullNone);
        device->SetRenderState(RsZEnable, ZbFalse);
        device->SetRenderState(RsLighting, 0);
        clear(0);
    }
    // Clears colour, depth to 1.0 and stencil to 0 in one call.
    void clear(uint32_t colour) {
        device->Clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, colour, 1.0f, 0);
    }
    void draw(PrimitiveType type, const std::vector<Vert>& v, uint32_t primitives) {
        ASSERT_EQ(device->BeginScene(), kOk);
        // The stride is sizeof(Vert), 32 bytes, which kFvf must describe.
        ASSERT_EQ(device->DrawPrimitiveUP(type, primitives, v.data(), sizeof(Vert)), kOk);
        ASSERT_EQ(device->EndScene(), kOk);
    }
    // Fetches the back buffer on every call and masks off the unused top byte, so results compare
    // as 0xRRGGBB.
    uint32_t pixel(int x, int y) {
        Direct3DSurface8* back = nullptr;
        device->GetBackBuffer(0, BackBufferMono, &back);
        uint32_t v;
        std::memcpy(&v, back->bits() + y * back->pitch() + x * 4, 4);
        back->Release();
        return v & 0xFFFFFFu;
    }
};

// Returns a coordinate on a 1/16-pixel grid from -2 to cells inclusive, so triangles can reach
// past the target. For example, a draw of 20 gives 1.25.
float grid(std::mt19937& random, int cells) {
    return static_cast<float>(std::uniform_int_distribution<int>(-2 * 16, cells * 16)(random)) / 16.0f;
}

TEST_F(RasterTest, CoverageMatchesTheReferenceExactly) {
    // A fixed seed, so every run draws the same 60 triangles.
    std::mt19937 random(20261214);
    int covered = 0;
    for (int scene = 0; scene < 60; ++scene) {
        clear(0);
        Vert v[3];
        RefVertex r[3];
        for (int k = 0; k < 3; ++k) {
            // Some scenes snap to whole and half pixels, where ownership of edges decides.
            float x = grid(random, kSize + 2), y = grid(random, kSize + 2);
            if (scene % 3 == 0) {
                // Doubling, rounding and halving snaps to a multiple of 0.5, for example 3.3125 to
                // 6.625 to 7 to 3.5.
                x = std::round(x * 2) / 2;
                y = std::round(y * 2) / 2;
            }
            v[k] = Vert{x, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0};
            // The reference gets the same position with w 1 and white; only coverage matters here.
            r[k] = RefVertex{x, y, 1.0, {255, 255, 255}};
        }
        draw(PtTriangleList, {v[0], v[1], v[2]}, 1);
        const ReferenceTriangle reference(r[0], r[1], r[2]);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                std::array<double, 3> w;
                // White is drawn over black, so a pixel must be non-black exactly where the
                // reference's covers says it owns the pixel.
                const bool in = reference.covers(x, y, w);
                covered += in;
                ASSERT_EQ(pixel(x, y) != 0, in) << "scene " << scene << " pixel " << x << "," << y;
            }
    }
    // At least 1000 covered pixels across all scenes make sure the comparison was not mostly
    // empty.
    EXPECT_GT(covered, 1000);
}

TEST_F(RasterTest, SharedEdgesCoverEachPixelOnce) {
    // A jittered grid of triangles over the whole target, drawn additively with 1 each.
    std::mt19937 random(7);
    constexpr int kCells = 6;
    // Each cell is 48 / 4 = 12 pixels wide. Grid points run from -12 to 60, so the 6x6 cells
    // overhang the target by one cell on every side.
    const float cell = static_cast<float>(kSize) / (kCells - 2);
    float px[kCells + 1][kCells + 1], py[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            // The jitter is at most 40/16 = 2.5 pixels, added to x and subtracted from y. That is
            // far below half the 12-pixel cell, so neighbouring points never cross and the mesh
            // stays unfolded.
            const int jitter = std::uniform_int_distribution<int>(-40, 40)(random);
            px[j][i] = std::round(((i - 1) * cell) * 16 + jitter) / 16.0f;
            py[j][i] = std::round(((j - 1) * cell) * 16 - jitter) / 16.0f;
        }
    std::vector<Vert> mesh;
    // Each triangle carries blue 1 at full alpha.
    auto add = [&](int j, int i) { mesh.push_back(Vert{px[j][i], py[j][i], 0, 1, 0xFF000001u, 0, 0, 0}); };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            // Each cell splits along its diagonal into two triangles, which share their edges with
            // each other and with the neighbouring cells.
            add(j, i), add(j, i + 1), add(j + 1, i + 1);
            add(j, i), add(j + 1, i + 1), add(j + 1, i);
        }
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendOne);
    // One-plus-one blending adds each triangle's 1, so a pixel drawn twice reads 2 and a missed
    // pixel reads 0.
    device->SetRenderState(RsDestBlend, BlendOne);
    draw(PtTriangleList, mesh, static_cast<uint32_t>(mesh.size() / 3));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(pixel(x, y), 1u) << x << "," << y;
}

TEST_F(RasterTest, GouraudColourIsPerspectiveCorrectWithinOne) {
    std::mt19937 random(99);
    for (int scene = 0; scene < 20; ++scene) {
        clear(0);
        Vert v[3];
        RefVertex r[3];
        for (int k = 0; k < 3; ++k) {
            const float x = grid(random, kSize), y = grid(random, kSize);
            // Odd scenes keep w constant, where colour is linear on screen.
            const float rhw = scene % 2 ? 0.5f : std::uniform_real_distribution<float>(0.05f, 1.0f)(random);
            // A random colour with alpha forced opaque.
            const uint32_t colour = random() | 0xFF000000u;
            v[k] = Vert{x, y, 0.5f, rhw, colour, 0, 0, 0};
            // The reference colour holds red, green and blue as doubles, in that order.
            r[k] = RefVertex{x, y, rhw, {double((colour >> 16) & 0xFF), double((colour >> 8) & 0xFF), double(colour & 0xFF)}};
        }
        draw(PtTriangleList, {v[0], v[1], v[2]}, 1);
        const ReferenceTriangle reference(r[0], r[1], r[2]);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                std::array<double, 3> w;
                if (!reference.covers(x, y, w)) continue;
                // colourAt interpolates with the weights covers returned. The device must match
                // within one step in each channel.
                const auto expected = reference.colourAt(w);
                const uint32_t got = pixel(x, y);
                const double channels[3] = {double((got >> 16) & 0xFF), double((got >> 8) & 0xFF), double(got & 0xFF)};
                for (int i = 0; i < 3; ++i) ASSERT_NEAR(channels[i], expected[i], 1.0) << scene << " " << x << "," << y;
            }
    }
}

// Builds two triangles over the rectangle, (x0,y0) (x1,y0) (x1,y1) and (x0,y0) (x1,y1) (x0,y1), at
// z 0.5 and rhw 1. Texture coordinates run corner to corner.
std::vector<Vert> quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0 = 0, float v0 = 0, float u1 = 1,
                       float v1 = 1) {
    return {Vert{x0, y0, 0.5f, 1, colour, 0, u0, v0}, Vert{x1, y0, 0.5f, 1, colour, 0, u1, v0},
            Vert{x1, y1, 0.5f, 1, colour, 0, u1, v1}, Vert{x0, y0, 0.5f, 1, colour, 0, u0, v0},
            Vert{x1, y1, 0.5f, 1, colour, 0, u1, v1}, Vert{x0, y1, 0.5f, 1, colour, 0, u0, v1}};
}

TEST_F(RasterTest, TexelsOfEachFormat) {
    struct Case {
        const char* name;
        Format format;
        std::vector<uint8_t> texel;  // the first texel's bytes (a 4x4 level; DXT: one block)
        uint32_t expected;           // RGB on the X8R8G8B8 target
    } cases[] = {
        {"A8R8G8B8", FmtA8R8G8B8, {0x30, 0x20, 0x10, 0xFF}, 0x102030},
        {"R5G6B5", FmtR5G6B5, {0x1F, 0xF8}, 0xFF00FF},
        {"A1R5G5B5", FmtA1R5G5B5, {0x00, 0xFC}, 0xFF0000},
        {"A4R4G4B4", FmtA4R4G4B4, {0x0F, 0xF0}, 0x0000FF},
        {"R8G8B8", FmtR8G8B8, {0x01, 0x02, 0x03}, 0x030201},
        {"P8", FmtP8, {0x05}, 0x112233},
        {"DXT1", FmtDxt1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFF0000},  // every texel colour 0
        {"DXT3", FmtDxt3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0x07, 0, 0, 0, 0, 0, 0},
         0x00FF00},
    };
    // Palette 3 is filled with entry 5 set and made current, for the P8 case.
    std::array<PaletteEntry, 256> palette{};
    palette[5] = PaletteEntry{0x11, 0x22, 0x33, 0xFF};
    device->SetPaletteEntries(3, palette.data());
    device->SetCurrentTexturePalette(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(0);
        Direct3DTexture8* texture = nullptr;
        // Each format gets a 4x4, single-level managed texture; only its first texel or block is
        // written.
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.format, PoolManaged, &texture), kOk);
        LockedRect lr;
        ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), kOk);
        std::memcpy(lr.bits, c.texel.data(), c.texel.size());
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        // Stage 0 passes its first argument through alone, so the white vertex colour does not
        // change the texel.
        device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
        // u runs from 0 to 0.1 across the 8-pixel quad. At pixel (2,2) u is about 0.03, only 0.12
        // of the way into texel 0, so the case samples the texel it wrote.
        draw(PtTriangleList, quad(0, 0, 8, 8, 0xFFFFFFFFu, 0, 0, 0.1f, 0.1f), 2);
        EXPECT_EQ(pixel(2, 2), c.expected);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(RasterTest, DxtOneBitAlphaIsTransparentBlack) {
    Direct3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FmtDxt1, PoolManaged, &texture), kOk);
    // colour0 <= colour1 selects the mode with a transparent code 3; every texel uses it.
    const uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    LockedRect lr;
    texture->LockRect(0, &lr, nullptr, 0);
    std::memcpy(lr.bits, block, 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    // Alpha also comes from the texel, so the block's transparent code reaches the alpha test.
    device->SetTextureStageState(0, TssAlphaOp, TopSelectArg1);
    // The alpha test keeps only alpha above 0, so transparent texels are discarded and the
    // 0x123456 clear shows through.
    device->SetRenderState(RsAlphaTestEnable, 1);
    device->SetRenderState(RsAlphaFunc, CmpGreater);
    device->SetRenderState(RsAlphaRef, 0);
    clear(0x123456);
    draw(PtTriangleList, quad(0, 0, 8, 8, 0xFFFFFFFFu), 2);
    EXPECT_EQ(pixel(3, 3), 0x123456u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, AddressingAndFilters) {
    Direct3DTexture8* texture = nullptr;
    // A 2x1 texture: texel 0 is black and texel 1 is grey 200.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    const uint32_t texels[2] = {0xFF000000u, 0xFFC8C8C8u};  // black, grey 200
    LockedRect lr;
    texture->LockRect(0, &lr, nullptr, 0);
    std::memcpy(lr.bits, texels, 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    // Every vertex has the same u, so pixel (1,1) reads one sample. Traced cases: wrap 1.25
    // becomes 0.25, which is texel 0, and wrap 1.75 becomes 0.75, texel 1. Clamp 1.25 becomes 1,
    // the last texel. Mirror 1.25 becomes 0.75 and mirror 1.75 becomes 0.25. Bilinear at 0.5 lies
    // halfway between the texel centres at 0.25 and 0.75, giving 100 = 0x64, while at 0.25 it
    // gives pure black.
    struct Case {
        const char* name;
        uint32_t address, filter;
        float u;
        uint32_t expected;
    } cases[] = {
        {"wrap 1.25", TaddressWrap, TexfPoint, 1.25f, 0x000000},
        {"wrap 1.75", TaddressWrap, TexfPoint, 1.75f, 0xC8C8C8},
        {"clamp 1.25", TaddressClamp, TexfPoint, 1.25f, 0xC8C8C8},
        {"mirror 1.25", TaddressMirror, TexfPoint, 1.25f, 0xC8C8C8},
        {"mirror 1.75", TaddressMirror, TexfPoint, 1.75f, 0x000000},
        {"bilinear between the texels", TaddressClamp, TexfLinear, 0.5f, 0x646464},
        {"bilinear on a texel centre", TaddressClamp, TexfLinear, 0.25f, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, TssAddressU, c.address);
        device->SetTextureStageState(0, TssMagFilter, c.filter);
        device->SetTextureStageState(0, TssMinFilter, c.filter);
        clear(0x0000FF);
        // The quad covers pixels 0 to 3; v runs from 0 to 1 but the texture is one row.
        draw(PtTriangleList, quad(0, 0, 4, 4, 0xFFFFFFFFu, c.u, 0, c.u, 1), 2);
        EXPECT_EQ(pixel(1, 1), c.expected);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, BlendDepthAndStencilTables) {
    // Blended over 0x204080 with alpha 128/255 ≈ 0.502, SrcAlpha/InvSrcAlpha traces as follows.
    // Red is 255 × 0.502 + 32 × 0.498 ≈ 143.9, green 64 × 0.498 ≈ 31.9, and blue 128 × 0.498 ≈
    // 63.7, which gives 0x8F203F within the tolerance of 1. Zero/SrcColor scales each destination
    // channel by about 0.5, giving 0x102040.
    struct Blend {
        uint32_t source, destination;
        uint32_t colour;  // drawn ARGB over 0x00204080
        uint32_t expected;
    } blends[] = {
        {BlendOne, BlendZero, 0x80FF0000u, 0xFF0000},
        {BlendOne, BlendOne, 0x80100000u, 0x304080},
        {BlendSrcAlpha, BlendInvSrcAlpha, 0x80FF0000u, 0x8F203F},
        {BlendZero, BlendSrcColor, 0xFF808080u, 0x102040},
    };
    // Alpha is taken from the vertex colour, so SrcAlpha blends use the top byte of the drawn
    // colour.
    device->SetTextureStageState(0, TssAlphaOp, TopSelectArg2);
    device->SetTextureStageState(0, TssAlphaArg2, TaDiffuse);
    for (const Blend& b : blends) {
        clear(0x204080);
        device->SetRenderState(RsAlphaBlendEnable, 1);
        device->SetRenderState(RsSrcBlend, b.source);
        device->SetRenderState(RsDestBlend, b.destination);
        draw(PtTriangleList, quad(0, 0, 4, 4, b.colour), 2);
        const uint32_t got = pixel(1, 1);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((b.expected >> shift) & 0xFF), 1.0)
                << std::hex << b.source << "/" << b.destination;
    }
    device->SetRenderState(RsAlphaBlendEnable, 0);

    // Depth: the far quad drawn second wins only where the test lets it.
    struct Depth {
        uint32_t func;
        bool farWins;
    } depths[] = {{CmpLessEqual, false}, {CmpGreater, true}, {CmpAlways, true}, {CmpNever, false}};
    device->SetRenderState(RsZEnable, ZbTrue);
    device->SetRenderState(RsZWriteEnable, 1);
    for (const Depth& d : depths) {
        clear(0);
        // The near quad at z 0.5 is drawn with ALWAYS, so it lands over the cleared depth of 1.0
        // and writes 0.5.
        device->SetRenderState(RsZFunc, CmpAlways);
        auto nearQuad = quad(0, 0, 4, 4, 0xFF0000FFu);
        draw(PtTriangleList, nearQuad, 2);
        device->SetRenderState(RsZFunc, d.func);
        auto farQuad = quad(0, 0, 4, 4, 0xFFFF0000u);
        // The far quad is at z 0.9. LessEqual fails because 0.9 > 0.5, and Never fails too.
        // Greater and Always let it replace the blue.
        for (Vert& v : farQuad) v.z = 0.9f;
        draw(PtTriangleList, farQuad, 2);
        EXPECT_EQ(pixel(1, 1), d.farWins ? 0xFF0000u : 0x0000FFu) << d.func;
    }
    device->SetRenderState(RsZEnable, ZbFalse);

    // Stencil: mark with REPLACE, then draw only where the mark is.
    clear(0);
    device->SetRenderState(RsStencilEnable, 1);
    device->SetRenderState(RsStencilFunc, CmpAlways);
    device->SetRenderState(RsStencilPass, StencilReplace);
    // The quad over columns 0 to 1 writes stencil 3, where the clear left 0.
    device->SetRenderState(RsStencilRef, 3);
    draw(PtTriangleList, quad(0, 0, 2, 4, 0xFF000010u), 2);
    device->SetRenderState(RsStencilFunc, CmpEqual);
    device->SetRenderState(RsStencilPass, StencilKeep);
    // Equal to 3 passes only on the marked columns, so (1,1) turns green and (3,1) keeps the clear
    // black.
    draw(PtTriangleList, quad(0, 0, 4, 4, 0xFF00FF00u), 2);
    EXPECT_EQ(pixel(1, 1), 0x00FF00u);
    EXPECT_EQ(pixel(3, 1), 0u);
}

TEST_F(RasterTest, FlatStripTrianglesTakeTheirFirstVertexColour) {
    // Two strip triangles (0, 1, 2) and (1, 2, 3): the second is drawn turned round to keep
    // its winding, and still takes vertex 1's colour.
    device->SetRenderState(RsShadeMode, ShadeFlat);
    draw(PtTriangleStrip,
         {Vert{0, 0, 0, 1, 0xFFFF0000u, 0, 0, 0}, Vert{0, 16, 0, 1, 0xFF00FF00u, 0, 0, 0},
          Vert{16, 0, 0, 1, 0xFF0000FFu, 0, 0, 0}, Vert{16, 16, 0, 1, 0xFFFFFFFFu, 0, 0, 0}},
         2);
    // Pixel (3,3) lies in the first triangle, where x + y < 16, and takes vertex 0's red. Pixel
    // (12,12) lies in the second triangle and takes vertex 1's green.
    EXPECT_EQ(pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(pixel(12, 12), 0x00FF00u);
    // Wireframe edges of a flat triangle all take its first vertex's colour.
    clear(0);
    device->SetRenderState(RsFillMode, FillWireframe);
    draw(PtTriangleList,
         {Vert{2, 2, 0, 1, 0xFFFF0000u, 0, 0, 0}, Vert{20, 2, 0, 1, 0xFF00FF00u, 0, 0, 0},
          Vert{2, 20, 0, 1, 0xFF0000FFu, 0, 0, 0}},
         1);
    // (10,2) is on the edge from vertex 0 to vertex 1 and (2,10) on the edge from vertex 0 to
    // vertex 2. Both are red even though the other ends of those edges are green and blue.
    EXPECT_EQ(pixel(10, 2), 0xFF0000u);
    EXPECT_EQ(pixel(2, 10), 0xFF0000u);
}

TEST_F(RasterTest, LinesLeaveOutTheirLastPixelAndViewportScissors) {
    device->SetRenderState(RsShadeMode, ShadeFlat);
    draw(PtLineList, {Vert{2, 5, 0, 1, 0xFFFFFFFFu, 0, 0, 0}, Vert{10, 5, 0, 1, 0xFFFFFFFFu, 0, 0, 0}}, 1);
    // The line from x 2 to x 10 lights pixels 2 to 9; the end pixel 10 is left unlit.
    for (int x = 0; x < 14; ++x) EXPECT_EQ(pixel(x, 5) != 0, x >= 2 && x < 10) << x;
    draw(PtPointList, {Vert{20.4f, 20.6f, 0, 1, 0xFF00FF00u, 0, 0, 0}}, 1);
    // The point at (20.4, 20.6) lands on the pixel nearest each coordinate, (20, 21).
    EXPECT_EQ(pixel(20, 21), 0x00FF00u);

    // An 8x8 viewport at (10,10) covers pixels 10 to 17, and the full-target quad must be cut to
    // it.
    const Viewport viewport{10, 10, 8, 8, 0, 1};
    ASSERT_EQ(device->SetViewport(&viewport), kOk);
    clear(0);
    draw(PtTriangleList, quad(0, 0, kSize, kSize, 0xFFFF0000u), 2);
    EXPECT_EQ(pixel(9, 12), 0u);
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(pixel(17, 17), 0xFF0000u);
    EXPECT_EQ(pixel(18, 12), 0u);
}

// A 64x64 texture with all seven levels, each one solid colour, loaded level by level.
constexpr int kMipLevels = 7;
// Level n gets red 36n, green 255 − 36n and blue 0x40, so neighbouring levels differ by 36 in two
// channels; level 6 is red 216, green 39.
uint32_t levelColour(int level) { return 0xFF000000u | (level * 36u) << 16 | (255u - level * 36u) << 8 | 0x40u; }

// A level count of 0 gives the full chain, 64 down to 1, seven levels, each filled through a
// tightly packed pitch. EXPECT is used instead of ASSERT because the function returns a value, and
// the caller releases the texture.
Direct3DTexture8* mipTexture(Direct3DDevice8* device) {
    Direct3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(64, 64, 0, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    EXPECT_EQ(texture->GetLevelCount(), uint32_t(kMipLevels));
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        SurfaceDesc description;
        texture->GetLevelDesc(level, &description);
        EXPECT_EQ(description.width, 64u >> level);
        std::vector<uint32_t> pixels(description.width * description.height, levelColour(static_cast<int>(level)));
        Direct3DSurface8* surface = nullptr;
        texture->GetSurfaceLevel(level, &surface);
        const Rect whole{0, 0, static_cast<int32_t>(description.width), static_cast<int32_t>(description.height)};
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, &whole, pixels.data(), FmtA8R8G8B8, description.width * 4,
                                            nullptr, &whole, kFilterNone, 0),
                  kOk);
        surface->Release();
    }
    return texture;
}

// Float-valued stage states take the float's bits as their DWORD.
uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

TEST_F(RasterTest, MipLevelFollowsTheScreenSizeOfTexels) {
    Direct3DTexture8* texture = mipTexture(device);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    // A 16-pixel quad over four repeats of the 64-texel level: 16 texels a pixel, level 4.
    struct Case {
        const char* name;
        uint32_t mip, maxLevel;
        float bias;
        float repeats;
        uint32_t expected;
    } cases[] = {
        {"no mip filter: the first level", TexfNone, 0, 0, 4, levelColour(0)},
        {"nearest level", TexfPoint, 0, 0, 4, levelColour(4)},
        {"bias moves it", TexfPoint, 0, -1.0f, 4, levelColour(3)},
        {"largest level allowed", TexfPoint, 5, 0, 4, levelColour(5)},
        {"past the last level", TexfPoint, 0, 10.0f, 4, levelColour(6)},
        {"magnified", TexfPoint, 0, 0, 0.1f, levelColour(0)},
        {"linear on a whole level", TexfLinear, 0, 0, 4, levelColour(4)},
        {"linear halfway", TexfLinear, 0, 0.5f, 4, 0xFF000000u | (4 * 36 + 18) << 16 | (255 - 4 * 36 - 18) << 8 | 0x40},
    };
    // Traced: 4 repeats of 64 texels over 16 pixels is 16 texels a pixel, and log2 16 = 4. A bias
    // of −1 gives level 3. A maximum level of 5 keeps the choice at 5 or coarser. A bias of 10
    // runs past the chain and stops at level 6. With 0.1 repeats there are 6.4 texels over 16
    // pixels, which magnifies, so level 0 is used. With linear filtering, a bias of 0.5 gives 4.5,
    // half of the 36 step toward level 5, so red is 144 + 18.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, TssMipFilter, c.mip);
        device->SetTextureStageState(0, TssMaxMipLevel, c.maxLevel);
        device->SetTextureStageState(0, TssMipMapLodBias, bitsOf(c.bias));
        clear(0);
        draw(PtTriangleList, quad(0, 0, 16, 16, 0xFFFFFFFFu, 0, 0, c.repeats, c.repeats), 2);
        // Pixel (5,9) lies well inside the quad, away from its diagonal and edges.
        const uint32_t got = pixel(5, 9);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((c.expected >> shift) & 0xFF), 1.0) << std::hex << got;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTest, MipLevelsMatchTheReferenceOnPerspectiveScenes) {
    Direct3DTexture8* texture = mipTexture(device);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    std::mt19937 random(4242);
    int checked = 0;
    // The same kind of random scene is checked once with nearest-level and once with linear mip
    // filtering.
    for (uint32_t mip : {TexfPoint, TexfLinear}) {
        device->SetTextureStageState(0, TssMipFilter, mip);
        for (int scene = 0; scene < 30; ++scene) {
            clear(0);
            Vert v[3];
            RefVertex r[3];
            // Repeats from 0.2 to 24 take scenes from magnified to past the last level.
            const float repeats = std::uniform_real_distribution<float>(0.2f, 24.0f)(random);
            for (int k = 0; k < 3; ++k) {
                const float x = grid(random, kSize), y = grid(random, kSize);
                const float rhw = std::uniform_real_distribution<float>(0.2f, 1.0f)(random);
                const float u = std::uniform_real_distribution<float>(0, repeats)(random);
                const float t = std::uniform_real_distribution<float>(0, repeats)(random);
                v[k] = Vert{x, y, 0.5f, rhw, 0xFFFFFFFFu, 0, u, t};
                r[k] = RefVertex{x, y, rhw, {255, 255, 255}, u, t};
            }
            draw(PtTriangleList, {v[0], v[1], v[2]}, 1);
            const ReferenceTriangle reference(r[0], r[1], r[2]);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    std::array<double, 3> w;
                    if (!reference.covers(x, y, w)) continue;
                    // lodAt gives the reference's level of detail at this pixel for a 64x64
                    // texture.
                    const double lod = reference.lodAt(x, y, 64, 64);
                    std::array<double, 3> expected;  // r, g, b
                    auto channels = [](uint32_t c) {
                        return std::array<double, 3>{double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
                    };
                    if (mip == TexfPoint) {
                        // Pixels where the nearest level is a near tie say nothing.
                        if (lod > 0 && std::fabs(lod - std::floor(lod) - 0.5) < 0.02) continue;
                        // The nearest level is lod rounded and clamped to 0 to 6, so lod 2.6 gives
                        // level 3.
                        const int level = lod <= 0 ? 0 : std::clamp(int(std::floor(lod + 0.5)), 0, kMipLevels - 1);
                        expected = channels(levelColour(level));
                    } else if (lod <= 0 || lod >= kMipLevels - 1) {
                        expected = channels(levelColour(lod <= 0 ? 0 : kMipLevels - 1));
                    } else {
                        const int level = int(std::floor(lod));
                        const auto a = channels(levelColour(level)), b = channels(levelColour(level + 1));
                        // Linear blends the two levels around lod by its fraction; lod 2.25 gives
                        // level 2 plus a quarter of the step to level 3.
                        for (int i = 0; i < 3; ++i) expected[i] = a[i] + (b[i] - a[i]) * (lod - level);
                    }
                    const auto got = channels(pixel(x, y));
                    ++checked;
                    for (int i = 0; i < 3; ++i)
                        ASSERT_NEAR(got[i], expected[i], 1.0) << "mip " << mip << " scene " << scene << " at " << x << ","
                                                              << y << " lod " << lod;
                }
        }
    }
    EXPECT_GT(checked, 2000);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Offsets and luminance of a bump texel as the test reads the formats' bit layouts.
struct RefBump {
    double du, dv, luminance;
};
RefBump refBump(Format format, uint32_t word) {
    auto signed8 = [](uint32_t b) { return static_cast<double>(static_cast<int8_t>(b & 0xFF)); };
    // Bit 4 is the sign of the 5-bit field, so 17 reads as 17 − 32 = −15.
    auto signed5 = [](uint32_t b) { return static_cast<double>((b & 16) ? int(b & 31) - 32 : int(b & 31)); };
    switch (format) {
    // V8U8: du is the low byte and dv the next, each signed and divided by 128. Luminance is 1.
    case FmtV8U8: return {signed8(word) / 128, signed8(word >> 8) / 128, 1};
    // L6V5U5: u is in bits 0 to 4 and v in bits 5 to 9, each divided by 16, and the 6-bit
    // luminance in bits 10 to 15 is divided by 63.
    case FmtL6V5U5: return {signed5(word) / 16, signed5(word >> 5) / 16, double((word >> 10) & 63) / 63};
    // Any other format, here X8L8V8U8, takes luminance from the third byte divided by 255.
    default: return {signed8(word) / 128, signed8(word >> 8) / 128, double((word >> 16) & 0xFF) / 255};
    }
}

// How far x lies from the nearest integer.
double offGrid(double x) { return std::fabs(x - std::round(x)); }

TEST_F(RasterTest, BumpMappingMovesTheNextStagesCoordinatesAsTheReferenceDoes) {
    struct Case {
        const char* name;
        Format format;
        uint32_t op;
        float lScale, lOffset;
    } cases[] = {
        {"V8U8", FmtV8U8, TopBumpEnvMap, 0, 0},
        {"X8L8V8U8 with luminance", FmtX8L8V8U8, TopBumpEnvMapLuminance, 1.5f, -0.2f},
        {"L6V5U5 with luminance", FmtL6V5U5, TopBumpEnvMapLuminance, 0.8f, 0.1f},
    };
    std::mt19937 random(31337);
    // An 8x8 bump texture in stage 0 perturbs the coordinates stage 1 uses to sample a 16x16
    // colour texture.
    constexpr int kBumpSize = 8, kColourSize = 16;
    Direct3DTexture8* colours = nullptr;
    ASSERT_EQ(device->CreateTexture(kColourSize, kColourSize, 1, 0, FmtA8R8G8B8, PoolManaged, &colours), kOk);
    std::vector<uint32_t> colourTexels(kColourSize * kColourSize);
    LockedRect lr;
    colours->LockRect(0, &lr, nullptr, 0);
    // A copy of each random colour texel is kept so the expected texel can be looked up.
    for (int y = 0; y < kColourSize; ++y)
        for (int x = 0; x < kColourSize; ++x) {
            colourTexels[y * kColourSize + x] = random() | 0xFF000000u;
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &colourTexels[y * kColourSize + x], 4);
        }
    colours->UnlockRect(0);
    device->SetTexture(1, colours);
    device->SetTextureStageState(1, TssColorOp, TopSelectArg1);
    device->SetTextureStageState(1, TssColorArg1, TaTexture);
    // Stage 1 reads coordinate set 0, the one the bump stage perturbs.
    device->SetTextureStageState(1, TssTexCoordIndex, 0);
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct3DTexture8* bump = nullptr;
        ASSERT_EQ(device->CreateTexture(kBumpSize, kBumpSize, 1, 0, c.format, PoolManaged, &bump), kOk);
        const int bytes = c.format == FmtX8L8V8U8 ? 4 : 2;
        std::vector<uint32_t> bumpTexels(kBumpSize * kBumpSize);
        bump->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < kBumpSize; ++y)
            for (int x = 0; x < kBumpSize; ++x) {
                // Random texels are masked to the format's size: 3 bytes for X8L8V8U8, leaving the
                // X byte zero, and 2 bytes otherwise.
                bumpTexels[y * kBumpSize + x] = random() & (bytes == 4 ? 0x00FFFFFFu : 0xFFFFu);
                std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bytes, &bumpTexels[y * kBumpSize + x],
                            static_cast<std::size_t>(bytes));
            }
        bump->UnlockRect(0);
        // A random 2x2 bump matrix with entries from −0.5 to 0.5.
        const float matrix[4] = {std::uniform_real_distribution<float>(-0.5f, 0.5f)(random),
                                 std::uniform_real_distribution<float>(-0.5f, 0.5f)(random),
                                 std::uniform_real_distribution<float>(-0.5f, 0.5f)(random),
                                 std::uniform_real_distribution<float>(-0.5f, 0.5f)(random)};
        device->SetTexture(0, bump);
        device->SetTextureStageState(0, TssColorOp, c.op);
        device->SetTextureStageState(0, TssColorArg1, TaTexture);
        device->SetTextureStageState(0, TssColorArg2, TaDiffuse);
        device->SetTextureStageState(0, TssBumpEnvMat00, bitsOf(matrix[0]));
        device->SetTextureStageState(0, TssBumpEnvMat01, bitsOf(matrix[1]));
        device->SetTextureStageState(0, TssBumpEnvMat10, bitsOf(matrix[2]));
        device->SetTextureStageState(0, TssBumpEnvMat11, bitsOf(matrix[3]));
        device->SetTextureStageState(0, TssBumpEnvLScale, bitsOf(c.lScale));
        device->SetTextureStageState(0, TssBumpEnvLOffset, bitsOf(c.lOffset));
        for (int scene = 0; scene < 8; ++scene) {
            clear(0);
            Vert v[3];
            RefVertex r[3];
            for (int k = 0; k < 3; ++k) {
                const float x = grid(random, kSize), y = grid(random, kSize);
                const float rhw = std::uniform_real_distribution<float>(0.3f, 1.0f)(random);
                // Coordinates from −1 to 2 make the lookups wrap.
                const float u = std::uniform_real_distribution<float>(-1, 2)(random);
                const float t = std::uniform_real_distribution<float>(-1, 2)(random);
                v[k] = Vert{x, y, 0.5f, rhw, 0xFFFFFFFFu, 0, u, t};
                r[k] = RefVertex{x, y, rhw, {255, 255, 255}, u, t};
            }
            draw(PtTriangleList, {v[0], v[1], v[2]}, 1);
            const ReferenceTriangle reference(r[0], r[1], r[2]);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    std::array<double, 3> w;
                    if (!reference.covers(x, y, w)) continue;
                    const auto uv = reference.uvAt(w);
                    // Pixels whose coordinate lies within 1e-3 texel of a texel boundary are
                    // skipped, since float rounding could pick the neighbouring texel.
                    if (offGrid(uv[0] * kBumpSize) < 1e-3 || offGrid(uv[1] * kBumpSize) < 1e-3) continue;
                    // Maps any floor into 0 to size − 1, including negatives; −3 in 8 gives (−3 %
                    // 8 + 8) % 8 = 5.
                    auto wrap = [](double f, int size) { return ((int(std::floor(f)) % size) + size) % size; };
                    const RefBump b = refBump(c.format, bumpTexels[wrap(uv[1] * kBumpSize, kBumpSize) * kBumpSize +
                                                                   wrap(uv[0] * kBumpSize, kBumpSize)]);
                    // The offsets go through the matrix: u' = u + m00·du + m10·dv and v' = v +
                    // m01·du + m11·dv.
                    const double u2 = uv[0] + matrix[0] * b.du + matrix[2] * b.dv;
                    const double v2 = uv[1] + matrix[1] * b.du + matrix[3] * b.dv;
                    if (offGrid(u2 * kColourSize) < 1e-3 || offGrid(v2 * kColourSize) < 1e-3) continue;
                    const uint32_t texel =
                        colourTexels[wrap(v2 * kColourSize, kColourSize) * kColourSize + wrap(u2 * kColourSize, kColourSize)];
                    // The luminance scale is L·lScale + lOffset clamped to 0 to 1; for example L
                    // 0.5 with 1.5 and −0.2 gives 0.55.
                    const double scale = c.op == TopBumpEnvMapLuminance
                                             ? std::clamp(b.luminance * c.lScale + c.lOffset, 0.0, 1.0)
                                             : 1.0;
                    const uint32_t got = pixel(x, y);
                    ++checked;
                    for (int shift = 0; shift < 24; shift += 8)
                        ASSERT_NEAR(double((got >> shift) & 0xFF), ((texel >> shift) & 0xFF) * scale, 1.0)
                            << "scene " << scene << " at " << x << "," << y;
                }
        }
        device->SetTexture(0, nullptr);
        bump->Release();
    }
    EXPECT_GT(checked, 1000);
    device->SetTexture(1, nullptr);
    colours->Release();
}

TEST_F(RasterTest, WBufferKeepsTheNearestWAsTheReferenceDoes) {
    // The projection a W-buffering renderer sets for w from 1 to about 100; the far end
    // is what the matrix's float holds.
    const double wNear = 1;
    Matrix projection{};
    projection.m[0][0] = projection.m[1][1] = 1;
    // m22 = 1 + 1/99 puts the far end at 1 + 1/(m22 − 1) = 100. wFar is derived from the stored
    // float so that the float's rounding is included.
    projection.m[2][2] = static_cast<float>(1 + wNear / 99);
    projection.m[2][3] = 1;
    projection.m[3][3] = static_cast<float>(wNear);
    const double wFar = wNear + wNear / (double(projection.m[2][2]) - 1);
    ASSERT_EQ(device->SetTransform(TsProjection, &projection), kOk);
    // Depth comes from w instead of z.
    device->SetRenderState(RsZEnable, ZbUseW);
    device->SetRenderState(RsZWriteEnable, 1);
    device->SetRenderState(RsZFunc, CmpLessEqual);
    std::mt19937 random(2718);
    Direct3DSurface8* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), kOk);
    int checked = 0;
    for (int scene = 0; scene < 12; ++scene) {
        clear(0);
        constexpr int kTriangles = 4;
        std::vector<ReferenceTriangle> references;
        uint32_t colour[kTriangles];
        for (int t = 0; t < kTriangles; ++t) {
            // Distinct colours: red 0x30, 0x60, 0x90 and 0xC0 with blue 0xF0, 0xC0, 0x90 and 0x60
            // for triangles 0 to 3.
            colour[t] = 0xFF000000u | (0x30 + 0x30 * t) << 16 | (0xF0 - 0x30 * t);
            Vert v[3];
            RefVertex r[3];
            for (int k = 0; k < 3; ++k) {
                const float x = grid(random, kSize), y = grid(random, kSize);
                const float w = std::uniform_real_distribution<float>(1.5f, 90.0f)(random);
                // z says the opposite of w, so a depth test on z would pick other winners.
                const float z = std::clamp(1.0f - w / 100.0f, 0.0f, 1.0f);
                v[k] = Vert{x, y, z, 1.0f / w, colour[t], 0, 0, 0};
                // The reference takes w from the same float rhw the device is given.
                r[k] = RefVertex{x, y, static_cast<double>(1.0f / w), {0, 0, 0}};
            }
            draw(PtTriangleList, {v[0], v[1], v[2]}, 1);
            references.emplace_back(r[0], r[1], r[2]);
        }
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                int winner = -1;
                double best = 1.0, second = 2.0;  // the cleared depth, then the runner-up
                for (int t = 0; t < kTriangles; ++t) {
                    std::array<double, 3> w;
                    if (!references[t].covers(x, y, w)) continue;
                    // Depth is (w − near)/(far − near), clamped; for example w 50.5 gives 49.5/99
                    // = 0.5.
                    const double d = std::clamp((references[t].wAt(w) - wNear) / (wFar - wNear), 0.0, 1.0);
                    // A tie goes to the later triangle, as LessEqual does for triangles drawn in
                    // order.
                    if (d <= best) {
                        second = best;
                        best = d;
                        winner = t;
                    } else {
                        second = std::min(second, d);
                    }
                }
                if (winner < 0 || second - best < 1e-4) continue;  // nothing drawn, or a near tie
                ++checked;
                ASSERT_EQ(pixel(x, y), colour[winner] & 0xFFFFFFu) << "scene " << scene << " at " << x << "," << y;
                uint32_t word;
                std::memcpy(&word, depth->bits() + y * depth->pitch() + x * 4, 4);
                // The top 24 bits of D24S8 hold depth; best × 16777215 must match within 16 steps.
                ASSERT_NEAR(double(word >> 8), best * 16777215.0, 16.0) << "scene " << scene << " at " << x << "," << y;
            }
    }
    depth->Release();
    EXPECT_GT(checked, 500);
}

// The span loops serve common state sets; an alpha test that always passes sends the
// same scene through the per-pixel path, which must agree with them.
TEST_F(RasterTest, SpanLoopsDrawWhatThePerPixelPathDraws) {
    struct TargetCase {
        Format colour, depth;
        int tolerance;  // per 8-bit channel: one step of the target's coarsest channel
    } targets[] = {{FmtX8R8G8B8, FmtD24S8, 1}, {FmtR5G6B5, FmtD16, 8}, {FmtX8R8G8B8, FmtD32, 1}};
    std::mt19937 random(1234);
    // Returns one of the listed values, chosen uniformly.
    auto pick = [&](std::initializer_list<uint32_t> values) {
        return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
    };
    int compared = 0;
    for (const TargetCase& target : targets) {
        SCOPED_TRACE(target.colour);
        // The device from SetUp, and later each target's device, is replaced; textures are made
        // again for each new device.
        device->Release();
        device = nullptr;
        ASSERT_EQ(create(parameters(kSize, kSize, target.colour, true, target.depth)), kOk);
        device->SetVertexShader(kFvf);
        device->SetRenderState(RsCullMode, CullNone);
        device->SetRenderState(RsLighting, 0);
        Direct3DTexture8* textures[2] = {};
        // A 16x16 texture and a 12x10 one whose sides are not powers of two.
        const uint32_t sizes[2][2] = {{16, 16}, {12, 10}};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(device->CreateTexture(sizes[i][0], sizes[i][1], 1, 0, FmtA8R8G8B8, PoolManaged,
                                            &textures[i]),
                      kOk);
            LockedRect lr;
            textures[i]->LockRect(0, &lr, nullptr, 0);
            for (uint32_t y = 0; y < sizes[i][1]; ++y)
                for (uint32_t x = 0; x < sizes[i][0]; ++x) {
                    const uint32_t texel = random();
                    std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &texel, 4);
                }
            textures[i]->UnlockRect(0);
        }
        Direct3DSurface8* back = nullptr;
        Direct3DSurface8* depth = nullptr;
        device->GetBackBuffer(0, BackBufferMono, &back);
        device->GetDepthStencilSurface(&depth);
        for (int scene = 0; scene < 40; ++scene) {
            const uint32_t texture = pick({0, 1, 2});  // none, 16x16, 12x10
            device->SetTexture(0, texture ? textures[texture - 1] : nullptr);
            device->SetTextureStageState(0, TssColorOp, texture ? pick({TopSelectArg1, TopModulate}) : TopModulate);
            const bool textureFirst = pick({0, 1});
            device->SetTextureStageState(0, TssColorArg1, textureFirst ? TaTexture : TaDiffuse);
            device->SetTextureStageState(0, TssColorArg2, textureFirst ? TaDiffuse : TaTexture);
            // When the texture is the second argument, the colour op is forced to modulate.
            if (!textureFirst) device->SetTextureStageState(0, TssColorOp, TopModulate);
            device->SetTextureStageState(0, TssAlphaOp, pick({TopSelectArg1, TopSelectArg2, TopModulate, TopDisable}));
            device->SetTextureStageState(0, TssAlphaArg1, pick({TaTexture, TaDiffuse}));
            device->SetTextureStageState(0, TssAlphaArg2, TaDiffuse);
            const uint32_t filter = pick({TexfPoint, TexfLinear});
            device->SetTextureStageState(0, TssMagFilter, filter);
            device->SetTextureStageState(0, TssMinFilter, filter);
            device->SetTextureStageState(0, TssAddressU, pick({TaddressWrap, TaddressClamp, TaddressMirror}));
            device->SetTextureStageState(0, TssAddressV, pick({TaddressWrap, TaddressClamp, TaddressMirror}));
            device->SetRenderState(RsShadeMode, pick({ShadeFlat, ShadeGouraud}));
            // Blend mode 0 is off, 1 is source alpha over inverse, 2 is one plus one, and 3 is
            // enabled with one and zero.
            const uint32_t blend = pick({0, 1, 2, 3});
            device->SetRenderState(RsAlphaBlendEnable, blend != 0);
            device->SetRenderState(RsSrcBlend, blend == 1 ? BlendSrcAlpha : BlendOne);
            device->SetRenderState(RsDestBlend, blend == 1 ? BlendInvSrcAlpha : blend == 2 ? BlendOne : BlendZero);
            device->SetRenderState(RsZEnable, pick({ZbFalse, ZbTrue}));
            device->SetRenderState(RsZWriteEnable, pick({0, 1}));
            device->SetRenderState(RsZFunc, pick({CmpLess, CmpLessEqual, CmpGreater, CmpAlways}));
            const bool perspective = pick({0, 1});
            std::vector<Vert> triangles;
            // Twelve vertices, the four triangles drawn below.
            for (int k = 0; k < 12; ++k)
                triangles.push_back(Vert{grid(random, kSize), grid(random, kSize),
                                      std::uniform_real_distribution<float>(0, 1)(random),
                                      perspective ? std::uniform_real_distribution<float>(0.1f, 1)(random) : 0.5f,
                                      static_cast<uint32_t>(random()), 0,
                                      std::uniform_real_distribution<float>(-1.5f, 2.5f)(random),
                                      std::uniform_real_distribution<float>(-1.5f, 2.5f)(random)});
            const uint32_t background = random();
            std::vector<uint8_t> colours[2], depths[2];
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 draws without the alpha test and pass 1 with a test that always passes.
                // The background, depth 0.5, stencil and triangles are the same in both passes.
                device->SetRenderState(RsAlphaTestEnable, pass);
                device->SetRenderState(RsAlphaFunc, CmpAlways);
                // Stencil is cleared only when the depth format has stencil bits.
                ASSERT_EQ(device->Clear(0, nullptr, ClearTarget | ClearZBuffer | (stencilBits(target.depth) ? uint32_t(ClearStencil) : 0u),
                                        background, 0.5f, 0x5A),
                          kOk);
                draw(PtTriangleList, triangles, 4);
                colours[pass].assign(back->bits(), back->bits() + back->byteSize());
                depths[pass].assign(depth->bits(), depth->bits() + depth->byteSize());
            }
            // Depth must match byte for byte between the two paths.
            EXPECT_EQ(depths[0], depths[1]) << "scene " << scene;
            const int bytes = bytesPerPixel(target.colour);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    uint32_t a = 0, b = 0;
                    // Pixels are read from the copies through the back buffer's pitch, then
                    // unpacked to 8-bit channels for comparison.
                    std::memcpy(&a, colours[0].data() + y * back->pitch() + x * bytes, static_cast<std::size_t>(bytes));
                    std::memcpy(&b, colours[1].data() + y * back->pitch() + x * bytes, static_cast<std::size_t>(bytes));
                    a = unpackColour(target.colour, a);
                    b = unpackColour(target.colour, b);
                    ++compared;
                    for (int shift = 0; shift < 24; shift += 8)
                        ASSERT_NEAR(double((a >> shift) & 0xFF), double((b >> shift) & 0xFF), target.tolerance)
                            << "scene " << scene << " at " << x << "," << y;
                }
        }
        back->Release();
        depth->Release();
        device->SetTexture(0, nullptr);
        for (Direct3DTexture8* t : textures) t->Release();
    }
    EXPECT_GT(compared, 10000);
}

}  // namespace
