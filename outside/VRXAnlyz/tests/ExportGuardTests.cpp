// Every export of the analyzer, called with every allocation of the calling thread
// failing, lets no exception out. The measurement runs with the protocol open and a probe
// port in the test's own registry store, so that it gets as far as a measurement.
#include <gtest/gtest.h>

#include "tests/support/BinderTestSupport.h"
#include "outside/VRXAnlyz/AnalyzeAPI.h"
#include "platform/Registry.h"
#include "tests/exports/ExportCheck.h"

using exportcheck::Row;

namespace {

uint8_t g_result[ANALYZE_LATENCY_RESULT_SIZE];

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"AnalyzeInit", [] { return AnalyzeInit(); }},
        {"AnalyzeProtocolInit", [] { return AnalyzeProtocolInit(); }},
        {"AnalyzeLatency", [] { return AnalyzeLatency("127.0.0.1", 1, g_result); }},
        {"AnalyzeProtocolClose", [] { return AnalyzeProtocolClose(); }},
        {"AnalyzeClose", [] { return AnalyzeClose(); }},
    };
    return rows;
}

bool IsFailure(int64_t status) { return status < 0; }

class ExportGuard : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AnalyzeInit(), 0);
        ASSERT_EQ(AnalyzeProtocolInit(), 0);
        // A port on which nothing answers: the probe sends and times out.
        ASSERT_TRUE(platform::Registry::instance().setDword(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz", "ProbePort", 9));
    }
    void TearDown() override
    {
        while (AnalyzeProtocolClose() == 0) {
        }
        while (AnalyzeClose() == 0) {
        }
    }
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
