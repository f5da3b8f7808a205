// Every export of the push library, called with every allocation of the calling thread
// failing, lets no exception out and reports the failure. Each row runs on a fresh engine
// with a patch server location and one package queued.
#include <gtest/gtest.h>

#include "PushTestSupport.h"
#include "VRXPush/VRXPushExports.h"
#include "tests/exports/ExportCheck.h"

using exportcheck::Row;

namespace {

struct Queued {
    PatchPackage package{};
    uint32_t words[4]{};
    char path[260]{};
};
Queued g_at;

const std::vector<Row>& Rows()
{
    auto& s = g_at;
    static const std::vector<Row> rows = {
        {"VRXPush_EnQPatch", [&s] { return VRXPush_EnQPatch(&s.package); }},
        {"VRXPush_EnQSystemPatch", [] { return VRXPush_EnQSystemPatch(1); }},
        {"VRXPush_DeQPatch",
         [&s] {
             VRXPush_DeQPatch(s.package.name);
             return 0;
         },
         false},
        // Always 1 (a log line is all that allocates on the calling thread).
        {"VRXPush_StartUpdates", [] { return VRXPush_StartUpdates(); }, false},
        {"VRXPush_GetUpdateStatus", [&s] { return VRXPush_GetUpdateStatus(&s.words[0], &s.words[1]); }, false},
        {"VRXPush_GetStatus", [&s] { return VRXPush_GetStatus(s.words); }, false},
        {"VRXPush_Cancel", [&s] { return VRXPush_Cancel(s.package.name); }, false},  // logged only
        {"VRXPush_Abort", [] { return VRXPush_Abort(); }, false},                     // always 1
        {"VRXPush_GetPath_Pelloran", [&s] { return VRXPush_GetPath_Pelloran(s.path, sizeof s.path) != nullptr; }},
    };
    return rows;
}

// The push exports answer 0 (or null) when refused.
bool IsFailure(int64_t result) { return result == 0; }

class ExportGuard : public pushtest::PushTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        PushTest::SetUp();
        g_at = {};
        g_at.package = Package("Track", "TrackPack");
        ASSERT_EQ(VRXPush_EnQPatch(&g_at.package), 1);
    }
    void TearDown() override
    {
        ASSERT_TRUE(WaitIdle());
        PushTest::TearDown();
    }
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
