// Every export of the RAR reader, called with every allocation of the calling thread
// failing, lets no exception out and reports the failure. Each row works on an archive of
// two stored files, open with its first header read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/BinderTestSupport.h"
#include "outside/UnRAR/UnRAR.h"
#include "tests/exports/ExportCheck.h"
#include "tests/peers/RarWriter.h"

using exportcheck::Row;

namespace {

// State of the running row. The rows are plain functions and lambdas in a static table, so they
// reach it through g_at.
struct Open {
    std::string archive;
    std::string target;
    RARHandle handle = nullptr;
    RARHeaderData header{};
};
Open g_at;

// Opens a second handle on the same archive and closes it at once, returning the open result so a
// failure under the allocation guard is visible.
int64_t OpenAnother()
{
    RAROpenArchiveData data{};
    data.ArcName = g_at.archive.data();
    data.OpenMode = RAR_OM_EXTRACT;
    RARHandle handle = RAROpenArchive(&data);
    if (!handle)
        return data.OpenResult;
    RARCloseArchive(handle);
    return ERAR_SUCCESS;
}

int64_t Close()
{
    const int result = RARCloseArchive(g_at.handle);
    // Nulling the handle after closing keeps TearDown from closing it a second time.
    g_at.handle = nullptr;
    return result;
}

const std::vector<Row>& Rows()
{
    // The lambdas capture a reference to the global, so the table, built only once, still sees
    // each test's fresh state.
    auto& s = g_at;
    static const std::vector<Row> rows = {
        {"RAROpenArchive", OpenAnother},
        {"RARCloseArchive", Close},
        {"RARReadHeader", [&s] { return RARReadHeader(s.handle, &s.header); }},
        {"RARProcessFile", [&s] { return RARProcessFile(s.handle, RAR_EXTRACT, nullptr, s.target.data()); }},
        {"RARSetPassword",
         [&s] {
             char password[] = "secret";
             RARSetPassword(s.handle, password);
             // The export returns nothing, so this row reports 0.
             return 0;
         },
         false},
    };
    return rows;
}

// Any code other than ERAR_SUCCESS counts as a reported failure.
bool IsFailure(int64_t result) { return result != ERAR_SUCCESS; }

class ExportGuard : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // libarchive ends the process when its own allocation fails.
        exportcheck::KeepCAllocations();
        // Resetting first drops whatever state a previous row left.
        g_at = {};
        g_at.archive = (m_folder.path() / "two.rar").string();
        g_at.target = (m_folder.path() / "out.txt").string();
        ASSERT_TRUE(peers::RarWriter().file("first.txt", "one").file("second.txt", "two").save(g_at.archive));
        RAROpenArchiveData data{};
        data.ArcName = g_at.archive.data();
        data.OpenMode = RAR_OM_EXTRACT;
        g_at.handle = RAROpenArchive(&data);
        ASSERT_NE(g_at.handle, nullptr);
        // Every row starts with the first header read, so RARProcessFile has an entry to act on.
        ASSERT_EQ(RARReadHeader(g_at.handle, &g_at.header), ERAR_SUCCESS);
    }
    void TearDown() override
    {
        // The Close row has already nulled the handle; every other row still holds it, and it is
        // closed here.
        if (g_at.handle)
            RARCloseArchive(g_at.handle);
        g_at = {};
    }

    bindertest::TempFolder m_folder;
};

TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
