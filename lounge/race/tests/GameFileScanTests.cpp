// The game-file scan on a temporary install folder and game folder built by the test.
// CRC lists are written byte by byte here, and expected CRCs come from zlib.
#include "lounge/MainState.h"
#include "lounge/race/CrcList.h"
#include "lounge/race/GameFileScan.h"
#include "lounge/tests/TestTexts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

uint32_t crcOf(const std::string& bytes)
{
    return ~static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string textField(const std::string& plain)
{
    const std::string coded = loungetest::digits(plain);
    std::string field(101, '\0');
    field[0] = static_cast<char>(coded.size());
    field.replace(1, coded.size(), coded);
    return field;
}

std::string record(const std::string& folder, const std::string& name, uint32_t crc)
{
    std::string bytes = textField(folder) + textField(name) + std::string("\x7F\x7F", 2);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

class RecordingScanView : public ScanView {
public:
    void repaint() override { ++repaints; }
    void crcmess(const std::string& text) override { lines.push_back(text); }
    void messageBox(const std::string& text) override { boxes.push_back(text); }
    void enableCreateAndJoin() override { ++enabled; }

    int repaints = 0;
    int enabled = 0;
    std::vector<std::string> lines;
    std::vector<std::string> boxes;
};

class GameFileScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("scan-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Install");
        fs::create_directories(root / "Game");
        state.installFolder = (root / "Install").string() + "\\";
        state.gameFolder = (root / "Game").string() + "\\";
        state.scanGame = "AX";
        tables.game2Alternates = {{"vtr5.car", {0x11111111u, crcOf("car")}}};
        tables.game2Editions = {{crcOf("MZ cd edition"), "CD", true}, {crcOf("MZ plain"), "Plain", false}};
        tables.game1Editions = {{crcOf("MZ ostre"), "Ostre 1", false}};
    }
    void TearDown() override { fs::remove_all(root); }

    // A game file under the game folder ("\" separated, created as spelled on disk).
    std::string gameFile(const std::string& relative, const std::string& content)
    {
        fs::path path = root / "Game";
        std::string rest = relative;
        for (size_t cut; (cut = rest.find('\\')) != std::string::npos; rest.erase(0, cut + 1))
            path /= rest.substr(0, cut);
        fs::create_directories(path);
        std::ofstream(path / rest, std::ios::binary) << content;
        return content;
    }

    // Writes the list and accepts its CRC.
    void writeList(const std::vector<std::string>& records, const std::string& name = kGame2CrcList)
    {
        std::string bytes;
        for (const std::string& r : records)
            bytes += r;
        std::ofstream(root / "Install" / name, std::ios::binary) << bytes;
        tables.acceptedListCrcs = {0x12345678u, crcOf(bytes)};
    }

    int scan(const std::string& list = kGame2CrcList, const ScanRules& rules = {})
    {
        GameFileScan scanner(tables, [this](std::string_view path) {
            ++reads[std::string(path)];
            return getcrcOfFile(path);
        }, rules);
        return scanner.crcscan(state, list, view);
    }

    fs::path root;
    MainState state;
    ScanTables tables;
    RecordingScanView view;
    std::map<std::string, int> reads;
};

// A clean scan of files in folders spelled in another case: the flag is set, the
// edition is named and Create and Join go on.
TEST_F(GameFileScanTest, CleanScanSetsTheFlagAndNamesTheEdition)
{
    const std::string data = gameFile("FEDATA\\Cars\\a.dat", "car data");
    gameFile("Apexline.exe", "MZ cd edition");
    const std::string top = gameFile("top.dat", "top");
    writeList({record("fedata\\cars\\", "a.dat", crcOf(data)), record("", "Apexline.exe", 0),
               record("", "top.dat", crcOf(top))});
    state.cdEdition = false;

    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(view.lines, std::vector<std::string>{"apexline.exe CD"});
    EXPECT_TRUE(state.scanOk);
    EXPECT_TRUE(state.cdEdition);
    EXPECT_EQ(view.enabled, 1);
    EXPECT_EQ(view.repaints, 1);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(GameFileScanTest, ListFileMissingOrNotAccepted)
{
    state.scanOk = true;  // an earlier clean scan: errors leave it set
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(view.lines, std::vector<std::string>{"CRC Failure in axcrc.rdn"});
    EXPECT_TRUE(state.scanOk);
    EXPECT_EQ(view.enabled, 1);

    view.lines.clear();
    state.scanOk = false;
    gameFile("x.dat", "x");
    writeList({record("", "x.dat", 0)});
    tables.acceptedListCrcs = {0x12345678u};
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(view.lines, std::vector<std::string>{"CRC Failure in " + state.installFolder + "axcrc.rdn"});
    EXPECT_EQ(reads[state.installFolder + "axcrc.rdn"], 3);
    EXPECT_EQ(reads.count(state.gameFolder + "x.dat"), 0u);  // the list is not used
    EXPECT_FALSE(state.scanOk);
}

// Twelve missing files count twelve and show ten lines; an unknown edition after them
// still counts and shows its line.
TEST_F(GameFileScanTest, LineLimitOfTenButEveryErrorCounts)
{
    std::vector<std::string> records;
    for (int i = 0; i < 12; ++i)
        records.push_back(record("Data\\", "m" + std::to_string(i) + ".dat", 1));
    gameFile("Apexline.exe", "MZ unknown");
    records.push_back(record("", "Apexline.exe", 0));
    writeList(records);

    EXPECT_EQ(scan(), 13);
    ASSERT_EQ(view.lines.size(), 11u);
    EXPECT_EQ(view.lines[0], "CRC Missing File Data\\m0.dat");
    EXPECT_EQ(view.lines[9], "CRC Missing File Data\\m9.dat");
    EXPECT_EQ(view.lines[10], "apexline.exe Unknown Version " + std::to_string(crcOf("MZ unknown")));
    EXPECT_FALSE(state.scanOk);
    EXPECT_EQ(view.enabled, 0);
}

// Wrong CRCs: three reads, then one failure line; alternates pass only under their
// exact name and only for game 2; the executables' own spellings.
TEST_F(GameFileScanTest, FailuresAlternatesAndExecutables)
{
    struct Case {
        const char* game;
        const char* name;
        const char* content;
        uint32_t listed;
        bool passes;
        const char* line;  // the line it sends, if any
    };
    const Case cases[] = {
        {"AX", "wrong.dat", "abc", 5, false, "CRC Failure in wrong.dat"},
        {"AX", "vtr5.car", "car", 5, true, nullptr},
        {"AX", "VTR5.CAR", "car", 5, false, "CRC Failure in VTR5.CAR"},  // names compare exactly
        {"TZ", "vtr5.car", "car", 5, false, "CRC Failure in vtr5.car"},   // game 2 only
        {"AX", "apexline.exe", "MZ plain", 0, false, "CRC Failure in apexline.exe"},  // lower case: no edition
        {"AX", "Apexline.exe", "", 7, true, nullptr},  // empty: the missing-file value, no line
        {"AX", "Apexline.exe", "MZ plain", 7, true, "apexline.exe Plain"},
        {"TZ", "apexline.exe", "MZ plain", 0, false, "CRC Failure in apexline.exe"},
        {"TZ", "apexline.exe", "", 0, true, nullptr},
        {"TZ", "ostreline.exe", "MZ ostre", 0, true, "ostreline.exe Ostre 1"},
        {"TZ", "ostreline.exe", "MZ other", 0, false, "ostreline.exe Unknown Version "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + c.name + " " + c.content);
        fs::remove_all(root / "Game");
        reads.clear();
        view.lines.clear();
        state.scanGame = c.game;
        state.scanOk = false;
        gameFile(c.name, c.content);
        writeList({record("", c.name, c.listed)});
        EXPECT_EQ(scan(), c.passes ? 0 : 1);
        EXPECT_EQ(state.scanOk, c.passes);
        if (c.line) {
            ASSERT_EQ(view.lines.size(), 1u);
            EXPECT_EQ(view.lines[0].rfind(c.line, 0), 0u) << view.lines[0];
        } else {
            EXPECT_TRUE(view.lines.empty());
        }
        if (!c.passes && std::string(c.line).rfind("CRC Failure", 0) == 0) {
            EXPECT_EQ(reads[state.gameFolder + c.name], 3);
        }
    }
}

// A watcher fired before the scan: the area is reported first, in the chat and in a
// box, and forgotten; the scan itself may still pass.
TEST_F(GameFileScanTest, ChangedAreaIsReportedFirst)
{
    const std::string a = gameFile("a.dat", "a");
    writeList({record("", "a.dat", crcOf(a))});
    state.changedArea = "FEData";
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(view.lines, std::vector<std::string>{"File Swap Error Detected - FEData"});
    EXPECT_EQ(view.boxes, std::vector<std::string>{"File Swap Error Detected - FEData"});
    EXPECT_TRUE(state.changedArea.empty());
    EXPECT_TRUE(state.scanOk);
}

// A folder without its trailing "\" is joined to the name as it stands.
TEST_F(GameFileScanTest, FolderJoinedUnchanged)
{
    const std::string content = gameFile("Datafile.dat", "joined");
    writeList({record("Data", "file.dat", crcOf(content))});
    EXPECT_EQ(scan(), 0);
}

// A list that ends inside a record is a read error after the whole records were judged:
// the scan stops without setting the flag.
TEST_F(GameFileScanTest, TruncatedListEndsTheScan)
{
    writeList({record("", "gone.dat", 1), record("", "x", 0).substr(0, 100)});
    EXPECT_THROW(scan(), std::runtime_error);
    EXPECT_EQ(view.lines, std::vector<std::string>{"CRC Missing File gone.dat"});
    EXPECT_FALSE(state.scanOk);
}

// Length bytes larger than the field are taken as the field's 100 characters.
TEST(CrcListTest, RecordFieldsAreClampedToTheirField)
{
    std::string bytes = record("Data\\", "file.dat", 0xA1B2C3D4u);
    ASSERT_EQ(bytes.size(), kCrcListEntrySize);
    CrcListEntry entry = readCrcListEntry(bytes);
    EXPECT_EQ(entry.folder, "Data\\");
    EXPECT_EQ(entry.fileName, "file.dat");
    EXPECT_EQ(entry.crc, 0xA1B2C3D4u);

    const std::string longName(31, 'n');  // 33 groups: 99 digits
    std::string clamped = textField(longName) + textField(longName) + std::string(6, '\0');
    clamped[0] = static_cast<char>(0xFF);
    clamped[101] = static_cast<char>(0xFF);
    entry = readCrcListEntry(clamped);
    EXPECT_EQ(entry.folder, longName);  // nothing of the name field leaks into the folder
    EXPECT_EQ(entry.fileName, longName);
    EXPECT_EQ(entry.crc, 0u);

    const CrcList list = readCrcList(bytes + bytes + "tail");
    EXPECT_EQ(list.entries.size(), 2u);
    EXPECT_TRUE(list.truncated);
}

}  // namespace

// Rules of another client's scan, each a parameter of the shared scan.

// Reported only: no flag, no file-swap step, Create and Join left alone.
TEST_F(GameFileScanTest, RulesReportOnly)
{
    ScanRules rules;
    rules.fileSwapStep = false;
    rules.setsScanFlag = false;
    state.changedArea = "FEData";
    gameFile("a.dat", "a");
    writeList({record("", "a.dat", crcOf("a"))});
    EXPECT_EQ(scan(kGame2CrcList, rules), 0);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_FALSE(state.scanOk);
    EXPECT_EQ(view.enabled, 0);
    EXPECT_EQ(state.changedArea, "FEData");
    EXPECT_TRUE(view.boxes.empty());
}

// A missing file fails like a wrong one; only the lower-case executable names take the
// missing-file CRC; a game folder without a final "\" gets one before the names.
TEST_F(GameFileScanTest, RulesMissingFilesExecutablesAndFolder)
{
    ScanRules rules;
    rules.missingAsFailure = true;
    rules.upperCaseExecutable = false;
    rules.folderSeparator = true;
    state.gameFolder = (root / "Game").string();
    gameFile("ostreline.exe", "");  // empty: the missing-file CRC
    gameFile("Apexline.exe", "MZ plain");
    writeList({record("", "ostreline.exe", 0x33333333u),       // lower case: the missing-file CRC
               record("", "Apexline.exe", crcOf("MZ plain")),  // upper case: its own CRC
               record("", "gone.dat", 1u)});
    EXPECT_EQ(scan(kGame2CrcList, rules), 1);
    EXPECT_EQ(view.lines, std::vector<std::string>{"CRC Failure in gone.dat"});
}

TEST_F(GameFileScanTest, RulesFailAnUnknownBuildAfterThreeAttempts)
{
    ScanRules rules;
    rules.unknownBuildFails = true;
    gameFile("Apexline.exe", "some other build");
    writeList({record("", "Apexline.exe", 0x44444444u)});
    const std::string unknown = "apexline.exe Unknown Version " + std::to_string(crcOf("some other build"));
    EXPECT_EQ(scan(kGame2CrcList, rules), 4);
    EXPECT_EQ(view.lines, (std::vector<std::string>{unknown, unknown, unknown, "CRC Failure in Apexline.exe"}));
    // raceden: one error, and the file passes.
    view.lines.clear();
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(view.lines, std::vector<std::string>{unknown});
}

// A name that is not three-digit groups: one error, a failure line for the list, and the
// scan finishes there.
TEST_F(GameFileScanTest, RulesEndTheScanAtANameOfBadDigits)
{
    ScanRules rules;
    rules.strictNames = true;
    gameFile("a.dat", "a");
    std::string bad = record("", "a.dat", crcOf("a"));
    bad[101 + 4] = 'x';  // a group of the file name is no longer three digits
    writeList({record("", "missing.dat", 1u), bad, record("", "later.dat", 1u)});
    const std::string listPath = state.installFolder + kGame2CrcList;
    EXPECT_EQ(scan(kGame2CrcList, rules), 2);
    EXPECT_EQ(view.lines, (std::vector<std::string>{"CRC Missing File missing.dat", "CRC Failure in " + listPath}));
}
