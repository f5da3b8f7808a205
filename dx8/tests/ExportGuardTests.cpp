// Every export of the driver, called with every allocation of the calling thread failing,
// lets no exception out, and one whose result says success or failure says failure. Each
// row runs on a driver with a 640x480 mode set and a 16x16 texture made.
#include <gtest/gtest.h>

#include <vector>

#include "dx8/Quarve.h"
#include "dx8/tests/DrawFixture.h"
#include "tests/exports/ExportCheck.h"

using exportcheck::Row;

namespace {

// Inputs shared by every row: a texture handle that SetUp fills in, six screen vertices, indices 0
// to 5 for the indexed draws, and 16x16 pixels of 0x00FF00 for the rect and texture updates.
struct Drawing {
    TextureHandle texture = 0;
    ScreenVertex vertices[6]{};
    uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(16 * 16, 0x00FF00u);
};
// The one instance the rows read. Lambdas that capture `&s` read it when the row runs, so they see
// the texture SetUp made for that row, not one from an earlier row.
Drawing g_at;

// Turns a zero result from flushwindow into 1 and any other result into 0, so IsFailure sees 0
// exactly when ending the scene failed.
int64_t Flushed() { return QUARVE_flushwindow() == 0 ? 1 : 0; }  // 0 here: ending the scene failed

// A lock that succeeds is undone at once, so the next row does not start with the window locked.
// The row reports 1 for a lock and 0 for a null result.
int64_t Locked()
{
    LockInfo* info = QUARVE_lockwindow();
    if (info)
        QUARVE_unlockwindow(0);
    return info != nullptr;
}

// Built once, on the first call. Both the parameterised suite and the coverage test read this same
// table.
const std::vector<Row>& Rows()
{
    // `s` and `v` point into the global g_at, so the captures in the static table stay valid for
    // the whole run. Each row's name is the export with its byte count of arguments after an
    // underscore, for example _QUARVE_clip_16 for four 4-byte arguments. The indexed and array
    // forms of a draw, such as drawlinestrip_12 and drawlinestrip_8, get a row each.
    auto& s = g_at;
    const ScreenVertex* v = s.vertices;
    static const std::vector<Row> rows = {
        {"_QUARVE_about_0", [] { return QUARVE_about() != nullptr; }},
        {"_QUARVE_clearwindow_0", [] { return QUARVE_clearwindow(); }},
        {"_QUARVE_clip_16", [] { return QUARVE_clip(1, 1, 100, 100); }},
        {"_QUARVE_createwindow_16", [] { return QUARVE_createwindow(16, 16, 4, 0); }, false},
        {"_QUARVE_destroywindow_4", [] { return QUARVE_destroywindow(1); }, false},
        {"_QUARVE_drawline_8", [v] { return QUARVE_drawline(&v[0], &v[1]); }, false},
        {"_QUARVE_drawlinemesh_12", [v, &s] { return QUARVE_drawlinemesh(2, v, s.indices); }, false},
        {"_QUARVE_drawlinestrip_12", [v, &s] { return QUARVE_drawlinestrip(3, v, s.indices); }, false},
        {"_QUARVE_drawlinestrip_8", [v] { return QUARVE_drawlinestrip_array(3, v); }, false},
        {"_QUARVE_drawpoint_4", [v] { return QUARVE_drawpoint(&v[0]); }, false},
        {"_QUARVE_drawpointmesh_12", [v, &s] { return QUARVE_drawpointmesh(4, v, s.indices); }, false},
        {"_QUARVE_drawpointstrip_8", [v] { return QUARVE_drawpointstrip(4, v); }, false},
        {"_QUARVE_drawquad_16", [v] { return QUARVE_drawquad(&v[0], &v[1], &v[2], &v[3]); }, false},
        {"_QUARVE_drawquadmesh_12", [v, &s] { return QUARVE_drawquadmesh(1, v, s.indices); }, false},
        {"_QUARVE_drawsprite_8", [v] { return QUARVE_drawsprite(&v[0], &v[2]); }, false},
        {"_QUARVE_drawspritemesh_12", [v, &s] { return QUARVE_drawspritemesh(2, v, s.indices); }, false},
        {"_QUARVE_drawtri_12", [v] { return QUARVE_drawtri(&v[0], &v[1], &v[2]); }, false},
        {"_QUARVE_drawtrifan_12", [v, &s] { return QUARVE_drawtrifan(2, v, s.indices); }, false},
        {"_QUARVE_drawtrifan_8", [v] { return QUARVE_drawtrifan_array(2, v); }, false},
        {"_QUARVE_drawtrimesh_12", [v, &s] { return QUARVE_drawtrimesh(2, v, s.indices); }, false},
        {"_QUARVE_drawtristrip_12", [v, &s] { return QUARVE_drawtristrip(2, v, s.indices); }, false},
        {"_QUARVE_drawtristrip_8", [v] { return QUARVE_drawtristrip_array(2, v); }, false},
        {"_QUARVE_flushwindow_0", Flushed},
        {"_QUARVE_getstate_4", [] { return QUARVE_getstate(10); }, false},
        {"_QUARVE_getwindowtexture_4", [] { return QUARVE_getwindowtexture(1); }, false},
        {"_QUARVE_idle_0",
         [] {
             // idle returns nothing, so the row gives a constant 0, and its third field is false.
             QUARVE_idle();
             return 0;
         },
         false},
        {"_QUARVE_init_0", [] { return QUARVE_init(); }},
        {"_QUARVE_is_0", [] { return QUARVE_is(); }, false},
        {"_QUARVE_lockwindow_0", Locked},
        {"_QUARVE_pageflip_0", [] { return QUARVE_pageflip(); }},
        {"_QUARVE_readrect_20", [&s] { return QUARVE_readrect(0, 0, 16, 16, s.pixels.data()); }},
        {"_QUARVE_readrect_24", [&s] { return QUARVE_readrect_pitch(0, 0, 16, 16, s.pixels.data(), 64); }},
        {"_QUARVE_restore_0", [] { return QUARVE_restore(); }},
        {"_QUARVE_selectdisplay_4", [] { return QUARVE_selectdisplay(0); }, false},
        {"_QUARVE_setstate_8", [] { return QUARVE_setstate(10, 1).value; }},
        {"_QUARVE_settexture_4", [&s] { return QUARVE_settexture(s.texture); }, false},
        {"_QUARVE_setvideomode_12", [] { return QUARVE_setvideomode(7, 2, 2); }},
        {"_QUARVE_sync_4", [] { return QUARVE_sync(1); }},
        {"_QUARVE_talloc_20", [] { return QUARVE_talloc(32, 32, 4, 0, 0); }},
        {"_QUARVE_tfree_4", [&s] { return QUARVE_tfree(s.texture); }},
        {"_QUARVE_treset_0", [] { return QUARVE_treset(); }},
        {"_QUARVE_tupdate_12", [&s] { return QUARVE_tupdate(s.texture, s.pixels.data(), nullptr); }},
        {"_QUARVE_tupdaterect_36",
         [&s] { return QUARVE_tupdaterect(s.texture, s.pixels.data(), nullptr, 0, 0, 8, 8, 32, 0); }},
        {"_QUARVE_unlockwindow_4", [] { return QUARVE_unlockwindow(0); }, false},
        {"_QUARVE_window_4", [] { return QUARVE_window(0); }},
        {"_QUARVE_writerect_20", [&s] { return QUARVE_writerect(0, 0, 16, 16, s.pixels.data()); }},
        {"_QUARVE_writerect_24", [&s] { return QUARVE_writerect_pitch(0, 0, 16, 16, s.pixels.data(), 64); }},
    };
    return rows;
}

// A result of 0 counts as failure for every row.
bool IsFailure(int64_t result) { return result == 0; }

class ExportGuard : public quarve_test::DrawTest, public ::testing::WithParamInterface<Row> {
protected:
    // The DrawTest base sets the mode first. g_at is reset before the vertices and texture are
    // set, so nothing from the previous row remains. The texture is made after the reset so the
    // reset cannot wipe its handle.
    void SetUp() override
    {
        DrawTest::SetUp();
        g_at = {};
        // The first four corners make a 40x40 square for quads and sprites. The last two give
        // index 4 and index 5 real points for the meshes that reach them.
        const float corners[6][2] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {60, 60}, {90, 70}};
        for (int i = 0; i < 6; ++i)
            g_at.vertices[i] = quarve_test::vertex(corners[i][0], corners[i][1]);
        g_at.texture = QUARVE_talloc(16, 16, 4, 0, 0);
        // A failed assertion here stops the row before its export is called.
        ASSERT_NE(g_at.texture, 0);
    }
};

// Each row runs with every allocation of the thread failing, and IsFailure decides what a failing
// result looks like.
TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

// Checks the table against the exports listed in EXPORT_VERSION_SCRIPT, so an export with no row
// fails this test.
TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
