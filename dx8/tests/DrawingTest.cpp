/*
 * Checks the driver's drawing entry points in three ways: by comparing the read-back frame with a
 * reference rasteriser, by inspecting single pixels, and by reading the device's draw log. Each
 * case gets a fresh driver in a 640x480 mode with blending, depth and culling off, then draws
 * through the QUARVE_ calls. Pixels come back through QUARVE_readrect, which flushes pending
 * batches first. The log tests clear the device's draw record, issue draws, and compare each
 * record's primitive type, start vertex and primitive count. This shows how the driver batches
 * into its vertex buffer, when it flushes and how it splits long strips and fans.
 */
#include <array>
#include <cstring>
#include <vector>

#include "dx8/Driver.h"
#include "dx8/tests/DrawFixture.h"
#include "platform/d3d8/tests/ReferenceRasterizer.h"

namespace {

using namespace d3d8;
using quarve_test::DrawTest;
using quarve_test::floatWord;
using quarve_test::vertex;

using Drawing = DrawTest;

// One flat-coloured triangle of the expected frame; colour holds 24-bit RGB with no alpha byte, to
// match the masked read-back.
struct Flat {
    ScreenVertex a, b, c;
    uint32_t colour;
};

// The expected frame: each triangle's pixels (by the reference rasteriser) in its colour
// on a black background.
std::vector<uint32_t> expectedFrame(const std::vector<Flat>& triangles, int width, int height) {
    // Starts all black because SetUp clears the window; where triangles overlap, the later one
    // overwrites the earlier.
    std::vector<uint32_t> frame(static_cast<std::size_t>(width) * height, 0);
    for (const Flat& t : triangles) {
        // Only position and rhw feed the reference; its colour is zero because only coverage is
        // used here.
        auto ref = [](const ScreenVertex& v) { return d3d8_test::RefVertex{v.x, v.y, v.rhw, {0, 0, 0}}; };
        d3d8_test::ReferenceTriangle tri(ref(t.a), ref(t.b), ref(t.c));
        std::array<double, 3> weights;
        // Every pixel of the frame is tested against each triangle; covers() also fills the
        // weights, which are ignored.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (tri.covers(x, y, weights)) frame[static_cast<std::size_t>(y) * width + x] = t.colour;
    }
    return frame;
}

// Compares the read-back pixels with the alpha byte masked off. Only the first five mismatches are
// reported with their x and y, so a wholesale failure stays readable, and the total count then
// fails once.
void expectFrame(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, int width) {
    int wrong = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if ((actual[i] & 0xFFFFFF) == expected[i]) continue;
        if (++wrong <= 5)
            ADD_FAILURE() << "pixel (" << i % width << ", " << i / width << "): " << std::hex << (actual[i] & 0xFFFFFF)
                          << " expected " << expected[i];
    }
    EXPECT_EQ(wrong, 0);
}

// Builds a screen vertex with full alpha in its colour; the checks compare only the low 24 bits.
ScreenVertex at(float x, float y, uint32_t colour) { return vertex(x, y, 0xFF000000u | colour); }

TEST_F(Drawing, EachDrawFormMatchesTheReference) {
    std::vector<Flat> expected;
    // Records each expected triangle with its first vertex's RGB; every vertex of a shape here
    // shares one colour.
    auto tri = [&](ScreenVertex a, ScreenVertex b, ScreenVertex c) { expected.push_back({a, b, c, a.diffuse & 0xFFFFFF}); };

    // drawtri
    ScreenVertex a = at(10, 10, 0xFF0000), b = at(50, 12, 0xFF0000), c = at(20.5f, 45.25f, 0xFF0000);
    EXPECT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    tri(a, b, c);
    // drawquad
    ScreenVertex q[4] = {at(60, 10, 0x00FF00), at(100, 10, 0x00FF00), at(100, 40, 0x00FF00), at(60, 40, 0x00FF00)};
    EXPECT_EQ(QUARVE_drawquad(&q[0], &q[1], &q[2], &q[3]), 1);
    // A quad is expected as two triangles split along the 0-2 diagonal.
    tri(q[0], q[1], q[2]);
    tri(q[0], q[2], q[3]);
    // meshes through 32-bit indices
    ScreenVertex mesh[6] = {at(110, 10, 0x0000FF), at(150, 10, 0x0000FF), at(110, 50, 0x0000FF),
                            at(160, 10, 0xFFFF00), at(200, 10, 0xFFFF00), at(160, 50, 0xFFFF00)};
    const uint32_t triIndices[] = {0, 1, 2, 3, 4, 5};
    // Two triangles from six 32-bit indices, with the index-width state left as SetUp leaves it.
    EXPECT_EQ(QUARVE_drawtrimesh(2, mesh, triIndices), 1);
    tri(mesh[0], mesh[1], mesh[2]);
    tri(mesh[3], mesh[4], mesh[5]);
    ScreenVertex quadMesh[4] = {at(210, 10, 0xFF00FF), at(250, 10, 0xFF00FF), at(250, 40, 0xFF00FF),
                                at(210, 40, 0xFF00FF)};
    const uint32_t quadIndices[] = {0, 1, 2, 3};
    EXPECT_EQ(QUARVE_drawquadmesh(1, quadMesh, quadIndices), 1);
    tri(quadMesh[0], quadMesh[1], quadMesh[2]);
    tri(quadMesh[0], quadMesh[2], quadMesh[3]);
    // indexed strip and fan
    ScreenVertex strip[5] = {at(10, 60, 0x00FFFF), at(10, 90, 0x00FFFF), at(40, 60, 0x00FFFF), at(40, 90, 0x00FFFF),
                             at(70, 60, 0x00FFFF)};
    const uint32_t stripIndices[] = {0, 1, 2, 3, 4};
    EXPECT_EQ(QUARVE_drawtristrip(3, strip, stripIndices), 1);
    // A strip alternates winding, so its second triangle is expected as 1,3,2 and all three keep
    // the same orientation.
    tri(strip[0], strip[1], strip[2]);
    tri(strip[1], strip[3], strip[2]);
    tri(strip[2], strip[3], strip[4]);
    ScreenVertex fan[4] = {at(120, 75, 0x808080), at(100, 60, 0x808080), at(140, 60, 0x808080), at(140, 95, 0x808080)};
    const uint32_t fanIndices[] = {0, 1, 2, 3};
    EXPECT_EQ(QUARVE_drawtrifan(2, fan, fanIndices), 1);
    // Every fan triangle shares vertex 0.
    tri(fan[0], fan[1], fan[2]);
    tri(fan[0], fan[2], fan[3]);
    // array forms
    ScreenVertex arrayStrip[4] = {at(160, 60, 0x123456), at(160, 90, 0x123456), at(190, 60, 0x123456),
                                  at(190, 90, 0x123456)};
    // The _array forms take vertices in order with no index list.
    EXPECT_EQ(QUARVE_drawtristrip_array(2, arrayStrip), 1);
    tri(arrayStrip[0], arrayStrip[1], arrayStrip[2]);
    tri(arrayStrip[1], arrayStrip[3], arrayStrip[2]);
    ScreenVertex arrayFan[4] = {at(220, 60, 0x654321), at(250, 60, 0x654321), at(250, 90, 0x654321),
                                at(220, 90, 0x654321)};
    EXPECT_EQ(QUARVE_drawtrifan_array(2, arrayFan), 1);
    tri(arrayFan[0], arrayFan[1], arrayFan[2]);
    tri(arrayFan[0], arrayFan[2], arrayFan[3]);
    // sprite: the corners between come from the two given
    ScreenVertex s0 = at(270, 10, 0xABCDEF), s1 = at(300, 35, 0xABCDEF);
    EXPECT_EQ(QUARVE_drawsprite(&s0, &s1), 1);
    // The two missing corners each take the x of one given vertex and the y of the other, and the
    // sprite is expected as two triangles over the s0-s1 diagonal.
    ScreenVertex sA = at(300, 10, 0xABCDEF), sB = at(270, 35, 0xABCDEF);
    tri(s0, sA, s1);
    tri(s0, s1, sB);

    expectFrame(frame(), expectedFrame(expected, kWidth, kHeight), kWidth);
}

// Line, point and sprite forms are checked at single pixels on row 100 rather than against the
// reference rasteriser.
TEST_F(Drawing, LinesAndPoints) {
    ScreenVertex l0 = at(10, 100, 0xFF0000), l1 = at(20, 100, 0xFF0000);
    EXPECT_EQ(QUARVE_drawline(&l0, &l1), 1);
    ScreenVertex points[3] = {at(30, 100, 0x00FF00), at(32, 100, 0x00FF00), at(34, 100, 0x00FF00)};
    EXPECT_EQ(QUARVE_drawpointstrip(3, points), 1);
    ScreenVertex segments[3] = {at(40, 100, 0x0000FF), at(45, 100, 0x0000FF), at(50, 100, 0x0000FF)};
    EXPECT_EQ(QUARVE_drawlinestrip_array(2, segments), 1);
    ScreenVertex meshVertices[4] = {at(60, 100, 0xFFFF00), at(70, 100, 0xFFFF00), at(80, 100, 0xFF00FF),
                                    at(82, 100, 0xFF00FF)};
    // The line uses vertices 0 and 1 (x 60 to 70); the point mesh draws vertices 2 and 3 at x 80
    // and 82.
    const uint32_t lineIndices[] = {0, 1}, pointIndices[] = {2, 3};
    EXPECT_EQ(QUARVE_drawlinemesh(1, meshVertices, lineIndices), 1);
    EXPECT_EQ(QUARVE_drawpointmesh(2, meshVertices, pointIndices), 1);
    // A count of zero draws nothing and returns 0.
    EXPECT_EQ(QUARVE_drawpointmesh(0, meshVertices, pointIndices), 0);
    ScreenVertex spriteCorners[2] = {at(100, 100, 0x00FFFF), at(110, 105, 0x00FFFF)};
    const uint32_t spriteIndices[] = {0, 1};
    EXPECT_EQ(QUARVE_drawspritemesh(1, spriteCorners, spriteIndices), 1);
    const std::vector<uint32_t> f = frame();
    auto px = [&](int x, int y) { return f[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFF; };
    for (int x = 60; x < 70; ++x) EXPECT_EQ(px(x, 100), 0xFFFF00u) << x;
    EXPECT_EQ(px(80, 100), 0xFF00FFu);
    // Each point lights exactly one pixel, so the gap at 81 stays black.
    EXPECT_EQ(px(81, 100), 0u);
    EXPECT_EQ(px(82, 100), 0xFF00FFu);
    EXPECT_EQ(px(100, 100), 0x00FFFFu);
    // The sprite from (100,100) to (110,105) covers x 100..109 and y 100..104; its far column at
    // 110 stays black.
    EXPECT_EQ(px(109, 104), 0x00FFFFu);
    EXPECT_EQ(px(110, 104), 0u);
    for (int x = 10; x < 20; ++x) EXPECT_EQ(px(x, 100), 0xFF0000u) << x;
    EXPECT_EQ(px(20, 100), 0u);  // the last pixel is left out
    EXPECT_EQ(px(30, 100), 0x00FF00u);
    EXPECT_EQ(px(31, 100), 0u);
    EXPECT_EQ(px(34, 100), 0x00FF00u);
    // The two-segment strip covers 40..49 with no gap at the shared vertex 45.
    for (int x = 40; x < 50; ++x) EXPECT_EQ(px(x, 100), 0x0000FFu) << x;
}

TEST_F(Drawing, CullTestOnTheSignBit) {
    const ScreenVertex clockwise[3] = {at(0, 0, 0xFF), at(10, 0, 0xFF), at(0, 10, 0xFF)};         // cross > 0
    const ScreenVertex anticlockwise[3] = {at(0, 0, 0xFF), at(0, 10, 0xFF), at(10, 0, 0xFF)};     // cross < 0
    const ScreenVertex plusZero[3] = {at(0, 0, 0xFF), at(1, 0, 0xFF), at(2, 0, 0xFF)};            // cross +0
    const ScreenVertex minusZero[3] = {at(1, 0, 0xFF), at(0, 0, 0xFF), at(2, 0, 0xFF)};           // cross -0
    // By the rows, cull 0 draws both windings, cull 1 draws the positive cross and +0 but skips
    // the negative and -0, and cull 2 is the mirror. So the choice follows the sign bit, not a
    // comparison with zero.
    struct Row {
        int cull;
        const ScreenVertex* triangle;
        int drawn;
    } rows[] = {{0, clockwise, 1}, {0, anticlockwise, 1}, {1, clockwise, 1}, {1, anticlockwise, 0},
                {2, clockwise, 0}, {2, anticlockwise, 1}, {1, plusZero, 1},  {1, minusZero, 0},
                {2, plusZero, 0},  {2, minusZero, 1}};
    for (const Row& r : rows) {
        // The row number in the trace is the element's offset within rows.
        SCOPED_TRACE(testing::Message() << "cull " << r.cull << " row " << (&r - rows));
        QUARVE_setstate(2, r.cull);
        // drawtri returns 1 when the triangle is drawn and 0 when it is culled.
        EXPECT_EQ(QUARVE_drawtri(&r.triangle[0], &r.triangle[1], &r.triangle[2]), r.drawn);
    }
}

TEST_F(Drawing, ShadeZeroDrawsWhite) {
    // With state 6 at 0 the three different vertex colours are ignored and the pixel comes out
    // white.
    QUARVE_setstate(6, 0);
    ScreenVertex a = at(10, 10, 0x102030), b = at(30, 10, 0x405060), c = at(10, 30, 0x708090);
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    EXPECT_EQ(pixel(14, 14), 0xFFFFFFu);
}

TEST_F(Drawing, FogPass) {
    QUARVE_setstate(21, 1);
    QUARVE_setstate(21, 2);
    QUARVE_setstate(22, floatWord(0.2f));
    QUARVE_setstate(23, floatWord(0.6f));
    QUARVE_setstate(15, 0);
    QUARVE_setstate(75, floatWord(0.0f));
    QUARVE_setstate(76, floatWord(1.0f));
    // t = 1/rhw = 0.4 on every vertex: f = 0.5.
    ScreenVertex a = vertex(10, 10, 0xFFC80000u, 0, 0, 0.5f, 2.5f), b = vertex(30, 10, 0xFFC80000u, 0, 0, 0.5f, 2.5f),
                 c = vertex(10, 30, 0xFFC80000u, 0, 0, 0.5f, 2.5f);
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    // 0xC8 is 200 and 0x64 is 100, so the red channel is halved by f = 0.5 and nothing lands in
    // green or blue.
    EXPECT_EQ(pixel(14, 14), 0x640000u);

    // Exponential fog with a depth before the near plane (t < 0) leaves the colour as it is.
    QUARVE_setstate(21, 4);
    QUARVE_setstate(14, floatWord(1.0f));
    QUARVE_setstate(75, floatWord(1.0f));
    QUARVE_setstate(76, floatWord(2.0f));
    QUARVE_setstate(15, 0x0000FF);
    for (ScreenVertex* v : {&a, &b, &c}) {
        v->x += 40;
        // With rhw 2, 1/rhw is 0.5, and (0.5 - 1) / (2 - 1) gives the t = -0.5 noted; the first
        // draw's 0.4 follows the same way from 0 and 1.
        v->rhw = 2.0f;  // t = -0.5
    }
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    // The red stays 0xC8 with none of the 0x0000FF set on state 15 mixed in.
    EXPECT_EQ(pixel(54, 14), 0xC80000u);
}

TEST_F(Drawing, FortyByteLayoutStepsArraysByForty) {
    // State 42 at 1 is accepted with value 1, and the array form then steps 40 bytes, reading each
    // ScreenVertex2's first member.
    ASSERT_EQ(QUARVE_setstate(42, 1).value, 1);
    ScreenVertex2 fan[3] = {};
    fan[0].first = at(10, 10, 0x00FF00);
    fan[1].first = at(40, 10, 0x00FF00);
    fan[2].first = at(10, 40, 0x00FF00);
    ASSERT_EQ(QUARVE_drawtrifan_array(1, fan), 1);
    expectFrame(frame(), expectedFrame({{fan[0].first, fan[1].first, fan[2].first, 0x00FF00}}, kWidth, kHeight), kWidth);
    // Back at 0, the ordinary vertex layout draws correctly again.
    QUARVE_setstate(42, 0);
    ScreenVertex a = at(100, 10, 0xFF), b = at(130, 10, 0xFF), c = at(100, 40, 0xFF);
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    EXPECT_EQ(pixel(105, 15), 0xFFu);
}

TEST_F(Drawing, SpritesMapTexelsOntoPixels) {
    const TextureHandle texture = QUARVE_talloc(4, 4, 6, 0, 0);
    ASSERT_NE(texture, 0);
    uint32_t texels[16];
    // Each texel gets a distinct colour built from its index, so any misplaced texel shows.
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 5);
    ASSERT_EQ(QUARVE_tupdate(texture, texels, nullptr), texture);
    ASSERT_EQ(QUARVE_settexture(texture), 1);
    for (int filter : {0, 1}) {
        SCOPED_TRACE(filter);
        QUARVE_setstate(7, filter);
        const float x = 100 + filter * 20, y = 50;
        // The sprite spans x-0.5 to x+3.5 with u and v from 0 to 1. The test expects pixel x+i to
        // show texel i exactly for both values of filter, e.g. pixel x+1 sits a quarter of the way
        // across.
        ScreenVertex a = vertex(x - 0.5f, y - 0.5f, 0xFFFFFFFFu, 0, 0), b = vertex(x + 3.5f, y + 3.5f, 0xFFFFFFFFu, 1, 1);
        ASSERT_EQ(QUARVE_drawsprite(&a, &b), 1);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(pixel(static_cast<int>(x) + i, static_cast<int>(y) + j), texels[j * 4 + i] & 0xFFFFFF)
                    << i << "," << j;
    }
}

TEST_F(Drawing, UnsignedSixteenBitAndByteIndices) {
    // Index 40000 is beyond a signed 16-bit range and 200 beyond a signed byte. The coloured
    // triangles only appear if indices are read unsigned, since every other vertex is black at the
    // origin.
    std::vector<ScreenVertex> base(40003, at(0, 0, 0));
    base[40000] = at(10, 10, 0xFF0000);
    base[40001] = at(40, 10, 0xFF0000);
    base[40002] = at(10, 40, 0xFF0000);
    // State 70 at 2 pairs with 16-bit indices here, and at 1 with bytes.
    QUARVE_setstate(70, 2);
    const uint16_t wide[] = {40000, 40001, 40002};
    ASSERT_EQ(QUARVE_drawtrimesh(1, base.data(), wide), 1);
    EXPECT_EQ(pixel(15, 15), 0xFF0000u);
    QUARVE_setstate(70, 1);
    base[200] = at(100, 10, 0xFF00);
    base[201] = at(130, 10, 0xFF00);
    base[202] = at(100, 40, 0xFF00);
    const uint8_t narrow[] = {200, 201, 202};
    ASSERT_EQ(QUARVE_drawtrimesh(1, base.data(), narrow), 1);
    EXPECT_EQ(pixel(105, 15), 0xFF00u);
}

using Log = std::vector<Direct3DDevice8::DrawRecord>;
// Compares the draw log with rows of {type, start vertex, primitive count}; the size assertion
// stops before indexing past either list.
void expectLog(const Log& log, const std::vector<std::array<uint32_t, 3>>& expected) {
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].type, expected[i][0]) << i;
        EXPECT_EQ(log[i].startVertex, expected[i][1]) << i;
        EXPECT_EQ(log[i].primitiveCount, expected[i][2]) << i;
    }
}

TEST_F(Drawing, BatchFillsTheBufferThenRestartsAtZero) {
    device().clearDrawLog();
    ScreenVertex a = at(0, 0, 0xFF), b = at(1, 0, 0xFF), c = at(0, 1, 0xFF);
    // 21845 triangles are 65535 vertices, which still fit, so nothing reaches the device yet.
    for (int i = 0; i < 21845; ++i) ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    EXPECT_TRUE(device().drawLog().empty());
    // This triangle no longer fits: the full batch is drawn and the new one restarts at vertex 0.
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    EXPECT_EQ(QUARVE_flushwindow(), 0);
    expectLog(device().drawLog(), {{PtTriangleList, 0, 21845}, {PtTriangleList, 0, 1}});
    // Later entries continue behind the drawn ones.
    device().clearDrawLog();
    ASSERT_EQ(QUARVE_drawline(&a, &b), 1);
    ASSERT_EQ(QUARVE_drawpoint(&a), 1);
    QUARVE_flushwindow();
    // The last triangle left vertices 0..2 in use, so the line takes 3 and 4 and the point 5, each
    // type in its own record.
    expectLog(device().drawLog(), {{PtLineList, 3, 1}, {PtPointList, 5, 1}});
}

TEST_F(Drawing, TenThousandEntriesForceAFlush) {
    device().clearDrawLog();
    ScreenVertex a = at(0, 0, 0xFF), b = at(1, 0, 0xFF);
    // 5000 point-line pairs make 10000 pending entries, none drawn yet.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(QUARVE_drawpoint(&a), 1);
        ASSERT_EQ(QUARVE_drawline(&a, &b), 1);
    }
    EXPECT_TRUE(device().drawLog().empty());
    // Entry 10001 forces the 10000 pending records out; the point itself is drawn at the next
    // flush, from vertex 0.
    ASSERT_EQ(QUARVE_drawpoint(&a), 1);
    EXPECT_EQ(device().drawLog().size(), 10000u);
    QUARVE_flushwindow();
    const Log log = device().drawLog();
    ASSERT_EQ(log.size(), 10001u);
    EXPECT_EQ(log.back().type, PtPointList);
    EXPECT_EQ(log.back().startVertex, 0u);
}

TEST_F(Drawing, StripsNeverMergeAndLineStripCounts) {
    device().clearDrawLog();
    ScreenVertex v[5] = {at(0, 0, 0xFF), at(0, 5, 0xFF), at(5, 0, 0xFF), at(5, 5, 0xFF), at(9, 0, 0xFF)};
    const uint32_t indices[] = {0, 1, 2, 3, 4};
    // Two identical strips give two records, at vertices 0 and 4, rather than one merged draw. The
    // refused line strip of 3 adds nothing, and the one of 2 starts at vertex 8.
    ASSERT_EQ(QUARVE_drawtristrip(2, v, indices), 1);
    ASSERT_EQ(QUARVE_drawtristrip(2, v, indices), 1);
    EXPECT_EQ(QUARVE_drawlinestrip(3, v, indices), 0);
    ASSERT_EQ(QUARVE_drawlinestrip(2, v, indices), 1);
    QUARVE_flushwindow();
    expectLog(device().drawLog(), {{PtTriangleStrip, 0, 2}, {PtTriangleStrip, 4, 2}, {PtLineStrip, 8, 2}});
}

TEST_F(Drawing, LongStripsAndFansAreDrawnWholeInPieces) {
    const uint32_t count = 70000;
    std::vector<ScreenVertex> v(count);
    std::vector<uint32_t> indices(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A strip zig-zagging down a band, 1/16 pixel per step.
        const float x = 10 + (i % 2) * 30.0f, y = 10 + static_cast<float>(i / 2) / 128.0f;
        v[i] = at(x, y, 0x00FF00);
        indices[i] = i;
    }
    device().clearDrawLog();
    // 70000 vertices give 69998 triangles: a first piece of 65532 triangles (65534 vertices) and
    // then the remaining 4466, each piece from vertex 0.
    ASSERT_EQ(QUARVE_drawtristrip(static_cast<int>(count - 2), v.data(), indices.data()), 1);
    QUARVE_flushwindow();
    expectLog(device().drawLog(), {{PtTriangleStrip, 0, 65532}, {PtTriangleStrip, 0, 4466}});
    EXPECT_EQ(pixel(20, 12), 0x00FF00u);
    // 34998 / 128 is 273 in integer arithmetic, so this checks row 282, near the bottom of the
    // band.
    EXPECT_EQ(pixel(20, 10 + 34998 / 128 - 1), 0x00FF00u);

    device().clearDrawLog();
    std::vector<ScreenVertex> fan(count);
    fan[0] = at(400, 300, 0xFF0000);
    // Rim vertices run from just above x 300 toward 400 along y 200, all joined to the hub at
    // (400,300).
    for (uint32_t i = 1; i < count; ++i) fan[i] = at(300 + static_cast<float>(i) / 700.0f, 200, 0xFF0000);
    ASSERT_EQ(QUARVE_drawtrifan(static_cast<int>(count - 2), fan.data(), indices.data()), 1);
    QUARVE_flushwindow();
    const Log log = device().drawLog();
    uint32_t primitives = 0;
    for (const auto& r : log) primitives += r.primitiveCount;
    // However the fan is split, the pieces together draw all 69998 triangles.
    EXPECT_EQ(primitives, count - 2);
    EXPECT_EQ(pixel(350, 210), 0xFF0000u);
}

TEST_F(Drawing, UserDrawsCountByTypeAndStrideByFormat) {
    ScreenVertex2 wide[5] = {};
    ScreenVertex narrow[5];
    const float xs[5] = {10, 10, 40, 40, 70}, ys[5] = {10, 40, 10, 40, 10};
    for (int i = 0; i < 5; ++i) {
        narrow[i] = at(xs[i], ys[i], 0x0000FF);
        wide[i].first = at(xs[i] + 100, ys[i], 0x00FF00);
    }
    // Per the rows, five strip or fan vertices give 3 primitives, three line-strip vertices 2,
    // three points 3, and a list of three 1. Two strip vertices give none but succeed with status
    // 0, while format 0x144 and type 9 return 0 with status 4.
    struct Row {
        int type;
        uint32_t format;
        const void* vertices;
        uint16_t count;
        intptr_t result, status;
        uint32_t primitives;
    } rows[] = {
        {PtTriangleStrip, 0x1C4, narrow, 5, 1, 0, 3}, {PtTriangleFan, 0x1C4, narrow, 5, 1, 0, 3},
        {PtTriangleStrip, 0x2C4, wide, 4, 1, 0, 2},   {PtLineStrip, 0x1C4, narrow, 3, 1, 0, 2},
        {PtPointList, 0x1C4, narrow, 3, 1, 0, 3},     {PtTriangleList, 0x1C4, narrow, 3, 1, 0, 1},
        {PtTriangleStrip, 0x1C4, narrow, 2, 0, 0, 0}, {PtTriangleStrip, 0x144, narrow, 4, 0, 4, 0},
        {9, 0x1C4, narrow, 4, 0, 4, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
        device().clearDrawLog();
        // The record reaches the driver as a pointer value passed through state 408.
        DrawUserRecord record{r.type, r.format, r.vertices, r.count, 0, nullptr, 0};
        const QuarveSetStateResult result = QUARVE_setstate(408, reinterpret_cast<intptr_t>(&record));
        EXPECT_EQ(result.value, r.result);
        EXPECT_EQ(result.status, r.status);
        const Log log = device().drawLog();
        // Rows expecting no primitives must leave the log empty.
        if (r.primitives == 0) {
            EXPECT_TRUE(log.empty());
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].primitiveCount, r.primitives);
        }
    }
    // Only the 0x2C4 row drew green at x+100, so this pixel shows its vertices were read at the
    // wider stride.
    EXPECT_EQ(pixel(115, 20), 0x00FF00u);  // the 40-byte strip
    const uint16_t indices[] = {0, 1, 2};
    // An indexed record with three 16-bit indices draws; the same record with null vertices
    // reports status 4.
    DrawUserRecord indexed{PtTriangleList, 0x1C4, narrow, 3, 0, indices, 4};
    EXPECT_EQ(QUARVE_setstate(408, reinterpret_cast<intptr_t>(&indexed)).value, 1);
    indexed.vertices = nullptr;
    EXPECT_EQ(QUARVE_setstate(408, reinterpret_cast<intptr_t>(&indexed)).status, 4);
}

}  // namespace
