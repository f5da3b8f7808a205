#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXDll/VRXDllExports.h"
#include "platform/LibraryLoader.h"
#include "platform/Module.h"

namespace {

struct VersionCase {
    const char* text;
    int32_t expected;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << (c.text ? c.text : "(null)");
}

class CheckVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CheckVersion, ComparesMajorAndApiParts)
{
    EXPECT_EQ(VRXDLL_CheckVersionString(GetParam().text), GetParam().expected)
        << (GetParam().text ? GetParam().text : "(null)");
}

INSTANTIATE_TEST_SUITE_P(Texts, CheckVersion,
                         ::testing::Values(VersionCase{"4.1.0.0", 1}, VersionCase{"4.1.7.9", 1},
                                           VersionCase{"04.1x.0.0", 1}, VersionCase{"4.2.0.0", 0},
                                           VersionCase{"5.1.0.0", 0}, VersionCase{"4.1.0", 0},
                                           VersionCase{"", 0}, VersionCase{nullptr, 0}));

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CheckVersionLog, ADifferingVersionIsLogged)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vrxdll-log-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable string; a null
    // result means no folder was made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path log = folder / "VRXDLL_Log.txt";

    // The log is opened before the calls and closed before it is read, so the written lines are in
    // the file when ReadFile runs.
    OpenLog(log.c_str());
    EXPECT_EQ(VRXDLL_CheckVersionString("4.2.0.0"), 0);
    EXPECT_EQ(VRXDLL_CheckVersionString("4.1.3.3"), 1);
    CloseLog();

    const std::string text = ReadFile(log);
    // The line gives the version passed in, then the library's own 4.1.0.0.
    EXPECT_NE(text.find("Versions Differ: 4.2.0.0 ... 4.1.0.0\n"), std::string::npos) << text;
    // A matching version writes nothing to the log.
    EXPECT_EQ(text.find("4.1.3.3"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

TEST(SharedLibrary, LoadsAndAnswersThroughItsExport)
{
    platform::ModuleHandle module = platform::LoadLibrary(VRXDLL_LIBRARY_PATH);
    ASSERT_NE(module, nullptr);
    using Check = int32_t (*)(const char*);
    auto check = reinterpret_cast<Check>(platform::GetProcAddress(module, "VRXDLL_CheckVersionString"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check("4.1.0.0"), 1);
    EXPECT_EQ(check("3.1.0.0"), 0);
    // Internal names stay inside the library.
    EXPECT_EQ(platform::GetProcAddress(module, "CompareVersionStrings"), nullptr);
    EXPECT_EQ(platform::GetProcAddress(module, "OpenLog"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST(SharedLibrary, CarriesItsFileVersion)
{
    EXPECT_EQ(platform::fileVersion(VRXDLL_LIBRARY_PATH), std::optional<std::string>("4.1.0.0"));
}

}  // namespace
