/*
 * Tests the client's version checks. CompareVersionStrings reports the first differing dotted part
 * within a depth, and VersionResultName names those results. VRXClientDLL_CheckVersionString
 * accepts one version and, once a log is open, writes a line for each other version it is asked
 * about.
 */
#include "VRXClient2/Binder/VersionCompare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/BinderTestSupport.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/Binder/ClientVersionCheck.h"

namespace {

TEST(CompareVersionStrings, ComparesThePartsUpToTheDepth) {
    struct Case {
        const char* first;
        const char* second;
        int32_t depth;
        uint32_t expected;
    };
    const Case cases[] = {
        {"4.1.0.0", "4.1.0.0", 3, 0},
        {"4.1.0.0", "4.2.0.0", 0, 0},
        {"4.1.0.0", "4.2.0.0", 1, 2},
        {"4.1.0.1", "4.1.0.0", 3, 4},
        {"4.1.0.1", "4.1.0.0", 2, 0},
        {"4.1.1.0", "4.1.0.0", 2, 3},
        {"5.1.0.0", "4.1.0.0", 0, 1},
        {"5.1.0.0", "4.1.0.0", -1, 0},
        {"5.9.9.9", "4.1.0.0", 3, 1},      // the first differing part decides
        {"4.1.0.0", "4.1.0.0", 99, 0},
        // Malformed or missing texts.
        {"4.1.0", "4.1.0.0", 3, 5},
        {"4.1.0", nullptr, -1, 5},
        {nullptr, "4.1.0.0", 3, 5},
        {"4.1.0.0", nullptr, 3, 5},
        {"4.1.0.0", "4100", 3, 5},
        {"", "", 3, 5},
        // Parts read as atoi does.
        {"4.1.0.04", "4.1.0.4", 3, 0},
        {"4.1.0.0x", "4.1.0.0", 3, 0},
        {" 4.+1.0.0", "4.1.0.0", 3, 0},
        {"4.1.0.0.7", "4.1.0.0", 3, 0},    // dots after the third end the fourth number
        {"4..0.0", "4.0.0.0", 3, 0},       // an empty part reads 0
        {"-1.0.0.0", "1.0.0.0", 0, 1},
        {"99999999999.0.0.0", "2147483647.0.0.0", 0, 0},  // saturates, as a safe atoi
    };
    for (const Case& c : cases) {
        // Any failure names the pair and the depth, with a null text shown as "null".
        SCOPED_TRACE(::testing::Message() << (c.first ? c.first : "null") << " / "
                                          << (c.second ? c.second : "null") << " depth " << c.depth);
        EXPECT_EQ(CompareVersionStrings(c.first, c.second, c.depth), c.expected);
    }
}

TEST(VersionResultName, NamesEachResultAndNothingElse) {
    const char* const expected[] = {
        "VRX_VERSION_OK",
        "VRX_VERSION_INCOMPATABLE_MAJOR",
        "VRX_VERSION_INCOMPATABLE_API",
        "VRX_VERSION_INCOMPATABLE_STRUCT",
        "VRX_VERSION_INCOMPATABLE_CODE",
        "VRX_VERSION_INCOMPATABLE_STRING",
    };
    // Results 0 to 5 map, in order, to the names above.
    for (int32_t result = 0; result < 6; ++result) EXPECT_STREQ(VersionResultName(result), expected[result]);
    // Values past 5 and negative ones alike get "unknown".
    for (int32_t result : {6, -1, 1000}) EXPECT_STREQ(VersionResultName(result), "unknown");
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VRXClientDLL_CheckVersionString, AcceptsOnlyItsOwnVersionAndLogsTheOthers) {
    // Closed log: the check still answers, and writes nowhere.
    EXPECT_EQ(VRXClientDLL_CheckVersionString("2.0.0.9"), 0);

    bindertest::TempFolder temp;
    const auto log = temp.path() / "VRXClient_Log.txt";
    OpenLog(log.c_str());
    EXPECT_EQ(VRXClientDLL_CheckVersionString("2.0.0.1"), 1);
    EXPECT_EQ(VRXClientDLL_CheckVersionString("2.0.0.01x"), 1);
    EXPECT_EQ(VRXClientDLL_CheckVersionString("2.0.0.2"), 0);
    EXPECT_EQ(VRXClientDLL_CheckVersionString("3.0.0.1"), 0);
    EXPECT_EQ(VRXClientDLL_CheckVersionString("2.0.0"), 0);
    EXPECT_EQ(VRXClientDLL_CheckVersionString(nullptr), 0);
    CloseLog();

    const std::string text = readFile(log);
    // On a miss, the whole log is printed to show what was written instead.
    EXPECT_NE(text.find("Versions Differ: 2.0.0.2 ... 2.0.0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Versions Differ: 3.0.0.1 ... 2.0.0.1\n"), std::string::npos);
    EXPECT_NE(text.find("Versions Differ: 2.0.0 ... 2.0.0.1\n"), std::string::npos);
    EXPECT_NE(text.find("Versions Differ: (null) ... 2.0.0.1\n"), std::string::npos);
    EXPECT_EQ(text.find("2.0.0.9"), std::string::npos);
    // An accepted version leaves no line in the log.
    EXPECT_EQ(text.find("Versions Differ: 2.0.0.1 "), std::string::npos);
}

}  // namespace
