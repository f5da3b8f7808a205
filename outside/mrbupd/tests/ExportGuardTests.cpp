// Every export of the updater, called with every allocation of the calling thread failing,
// lets no exception out and reports the failure. Each row works on an updater made for a
// stage folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/BinderTestSupport.h"
#include "outside/mrbupd/mrbupd.h"
#include "tests/exports/ExportCheck.h"

using exportcheck::Row;

namespace {

// State the row lambdas reach through g_at: params.baseDirectory points into stage, so stage must
// stay unchanged while a handle made from params is in use, and bytes receives the size output of
// mrbIsUpdateAvailable.
struct Made {
    std::string stage;
    std::string located;
    mrbInitParams params{};
    MRBHANDLE handle = nullptr;
    uint64_t bytes = 0;
};
Made g_at;

// Makes a second updater from the fixture's params and ends it at once; a null handle returns 1,
// which IsFailure counts as the reported failure.
int64_t MakeAnother()
{
    MRBHANDLE handle = mrbInitUpdate(&g_at.params);
    if (!handle)
        return 1;
    mrbTermUpdate(handle);
    return 0;
}

// Ends the fixture's handle and clears it, so TearDown does not end it a second time.
int64_t End()
{
    mrbTermUpdate(g_at.handle);
    g_at.handle = nullptr;
    return 0;
}

const std::vector<Row>& Rows()
{
    auto& s = g_at;
    // Built once; the lambdas hold a reference to the global g_at, so each run sees the handle
    // SetUp made for that test. The mrbIsUpdateAvailable row maps MRB_UPDATE_ERROR to 1 and both
    // other results to 0, because MRB_UPDATE_AVAILABLE is 1 and would otherwise count as a
    // failure.
    static const std::vector<Row> rows = {
        {"mrbInitUpdate", MakeAnother},
        {"mrbSetMaxReceiveRate",
         [&s] {
             mrbSetMaxReceiveRate(s.handle, 1000);
             return 0;
         },
         false},
        {"mrbSetProperty", [&s] { return mrbSetProperty(s.handle, "http.stalltimeout", "20"); }},
        {"mrbRemoveProperty", [&s] { return mrbRemoveProperty(s.handle, "http.stalltimeout"); }},
        {"mrbIsPrepareNeeded", [&s] { return mrbIsPrepareNeeded(s.handle); }, false},
        {"mrbPrepareEx", [&s] { return mrbPrepareEx(s.handle, 0, nullptr, nullptr); }},
        {"mrbVerifyEx", [&s] { return mrbVerifyEx(s.handle, 0); }},
        {"mrbIsUpdateAvailable", [&s] { return mrbIsUpdateAvailable(s.handle, &s.bytes) == MRB_UPDATE_ERROR; }},
        {"mrbUpdate", [&s] { return mrbUpdate(s.handle, 0, 0); }},
        {"mrbSetLocation", [&s] { return mrbSetLocation(s.handle, "Data\\Track.dat", s.located.c_str()); }},
        {"mrbClean", [&s] { return mrbClean(s.handle); }},
        {"mrbTermUpdate", End, false},
    };
    return rows;
}

bool IsFailure(int64_t result) { return result != 0; }

class ExportGuard : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // Reset first, so no pointer in params still refers to strings of the previous test.
        g_at = {};
        g_at.stage = (m_folder.path() / "stage").string();
        g_at.located = (m_folder.path() / "Track.dat").string();
        g_at.params.baseDirectory = g_at.stage.c_str();
        g_at.params.applicationName = "VRXPush.DLL";
        g_at.params.url = "http://127.0.0.1:1/package";
        g_at.handle = mrbInitUpdate(&g_at.params);
        ASSERT_NE(g_at.handle, nullptr);
        // Each row starts from a handle that already holds one location.
        ASSERT_EQ(mrbSetLocation(g_at.handle, "Data\\Old.dat", g_at.located.c_str()), 0);
    }
    void TearDown() override
    {
        if (g_at.handle)
            mrbTermUpdate(g_at.handle);
        g_at = {};
    }

    bindertest::TempFolder m_folder;
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
