// raceden2's settings file and setgamepath. The file fixtures are golden bytes written
// out here (the shift codec by hand: "abc" stands as "bdf"), never made by the codec.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "lounge/earlier/EarlierGamePath.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using lounge::earlier::EarlierSettingsFile;
using loungetest::slurp;
namespace Line = lounge::earlier::EarlierLine;

namespace {

// Binary mode writes the bytes with no line-ending translation. The temporary stream flushes and
// closes at the end of the statement.
void spit(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// 21 lines as the program writes them: lines 7 and 9 are "abc" and "secret" shifted.
const char* const kGoldenLines[21] = {
    "C:\\Games\\Apex Line\\apexline.exe", "C:\\Games\\Apex Line", "", "", "On", "2",
    "Racer_1", "bdf", "[KV]Tz", "tgfvjz", "FF8000",
    "10.0.0.1", "5445", "10.0.0.2", "9000", "10.0.0.3", "6445", "10.0.0.4", "7445", "", ""};

// Each of the 21 lines, the last one included, is followed by the given ending. Only the CRLF form
// is what write is expected to produce.
std::string goldenFile(const char* ending = "\r\n")
{
    std::string bytes;
    for (const char* line : kGoldenLines)
        bytes += std::string(line) + ending;
    return bytes;
}

// Each test works in its own temporary folder with a "start" subfolder. PLATFORM_DRIVE_C points at
// that folder, which is why a "C:\START" path resolves to dir/start in the path test.
class EarlierSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random suffix keeps runs that overlap from sharing or deleting each other's folder.
        dir = fs::temp_directory_path() / ("rdn2-settings-" + std::to_string(random()));
        fs::create_directories(dir / "start");
        ::setenv("PLATFORM_DRIVE_C", dir.c_str(), 1);
        file = dir / "start" / EarlierSettingsFile::kFileName;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when removal fails.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path file;
    // The default server lines that read uses to fill server lines left empty or missing in the
    // file.
    const lounge::earlier::ServerLines boxes = lounge::earlier::defaultServerLines();
};

TEST_F(EarlierSettingsTest, PathIsStartFolderPlusName)
{
    // Changing the case of the folder name, or adding a trailing backslash, gives the same file.
    // An empty folder gives just the bare, relative file name.
    EXPECT_EQ(EarlierSettingsFile::pathFor("C:\\START"), file);
    EXPECT_EQ(EarlierSettingsFile::pathFor("C:\\Start\\"), file);
    EXPECT_EQ(EarlierSettingsFile::pathFor(""), fs::path("rdnpath7.set"));
}

TEST_F(EarlierSettingsTest, ReadsGoldenFileAndWritesTheSameBytesBackOwnerOnly)
{
    const std::string golden = goldenFile();
    // All three line endings must read the same. write then always produces CRLF, so each pass
    // compares against the CRLF golden bytes.
    for (const char* ending : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(ending)));
        spit(file, goldenFile(ending));
        ::chmod(file.c_str(), 0644);
        EarlierSettingsFile settings;
        ASSERT_EQ(settings.read(file, boxes), EarlierSettingsFile::ReadResult::Read);
        EXPECT_EQ(settings.value(Line::Game2Exe), "C:\\Games\\Apex Line\\apexline.exe");
        EXPECT_EQ(settings.value(Line::Capture), "On");
        EXPECT_EQ(settings.value(Line::Game2Password), "abc");
        EXPECT_EQ(settings.value(Line::Game1UserName), "[KV]Tz");
        EXPECT_EQ(settings.value(Line::Game1Password), "secret");
        EXPECT_EQ(settings.value(Line::Game1BackupHost), "10.0.0.4");
        EXPECT_EQ(settings.value(20), "");

        ASSERT_TRUE(settings.write(file));
        EXPECT_EQ(slurp(file), golden);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        // Values stay decoded in memory.
        EXPECT_EQ(settings.value(Line::Game2Password), "abc");
    }
}

TEST_F(EarlierSettingsTest, MissingFileGivesEmptyLinesAndTheServerBoxes)
{
    EarlierSettingsFile settings;
    // A value set before the read checks that a missing file also clears what was held before.
    settings.setValue(3, "left over");
    EXPECT_EQ(settings.read(file, boxes), EarlierSettingsFile::ReadResult::Missing);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(settings.value(i), "") << i;
    const char* const servers[8] = {"127.0.0.1", "5445", "127.0.0.1", "9000",
                                    "127.0.0.1", "6445", "127.0.0.1", "7445"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(settings.value(11 + i), servers[i]) << i;
    // Reading a missing file does not create it.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(EarlierSettingsTest, ShortAndLongFiles)
{
    // Three lines: the rest empty, the servers from the boxes.
    spit(file, "C:\\a.exe\r\nC:\\\r\nOn");
    // The last of the three lines has no line ending and is still read.
    EarlierSettingsFile settings;
    ASSERT_EQ(settings.read(file, boxes), EarlierSettingsFile::ReadResult::Read);
    EXPECT_EQ(settings.value(0), "C:\\a.exe");
    EXPECT_EQ(settings.value(2), "On");
    EXPECT_EQ(settings.value(4), "");
    // The file has no server lines, so ports 12 and 18 come from the boxes.
    EXPECT_EQ(settings.value(12), "5445");
    EXPECT_EQ(settings.value(18), "7445");

    // 25 lines: lines past 21 are ignored and not written back.
    std::string bytes;
    for (int i = 0; i < 25; ++i)
        bytes += "v" + std::to_string(i) + "\n";
    spit(file, bytes);
    // Reading into the same object again replaces everything from the short file.
    ASSERT_EQ(settings.read(file, boxes), EarlierSettingsFile::ReadResult::Read);
    EXPECT_EQ(settings.value(20), "v20");
    EXPECT_EQ(settings.value(21), "");
    ASSERT_TRUE(settings.write(file));
    const std::string written = slurp(file);
    EXPECT_EQ(written.find("v21"), std::string::npos);
    // The file was written with LF only, and it comes back with CRLF.
    EXPECT_EQ(written.substr(0, 8), "v0\r\nv1\r\n");
    // "v7" and "v9" were read through the shift codec and go back as they stood.
    EXPECT_NE(written.find("\r\nv7\r\nv8\r\nv9\r\n"), std::string::npos);
}

TEST_F(EarlierSettingsTest, EmptyServerLinesTakeTheBoxes)
{
    // The first "\r\n5445\r\n" in the golden bytes is the Game2 primary port line, so that line
    // becomes empty.
    std::string bytes = goldenFile();
    const std::string port = "\r\n5445\r\n";
    bytes.replace(bytes.find(port), port.size(), "\r\n\r\n");
    spit(file, bytes);
    lounge::earlier::ServerLines typed = boxes;
    // Changing the first box shows that a host line that is present in the file wins over the
    // typed boxes.
    typed[0] = "192.168.1.9";
    EarlierSettingsFile settings;
    settings.read(file, typed);
    // The emptied port line takes the box value, 5445.
    EXPECT_EQ(settings.value(Line::Game2PrimaryPort), "5445");
    EXPECT_EQ(settings.value(Line::Game2PrimaryHost), "10.0.0.1");  // not empty: kept
}

TEST_F(EarlierSettingsTest, ALineBreakIsRefusedAndTheFileStaysAsItWas)
{
    const std::string golden = goldenFile();
    struct Case {
        int line;
        std::string value;
    };
    // Byte 12 at position 1 and byte 8 at position 2 of a password shift onto CR and LF.
    const Case cases[] = {{Line::Game2Exe, "C:\\a\r\nb.exe"}, {Line::Game2UserName, "x\ny"},
                          {Line::ChatColour, "\r"}, {Line::Game2Password, "\x0c" "ab"},
                          {Line::Game1Password, "a\x08"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        spit(file, golden);
        EarlierSettingsFile settings;
        settings.read(file, boxes);
        settings.setValue(c.line, c.value);
        std::string error;
        // When a value would break the one-value-per-line layout, write fails before touching the
        // file, so the golden bytes stay as they were.
        EXPECT_FALSE(settings.write(file, &error));
        EXPECT_EQ(slurp(file), golden);
        // The error names the line number but never repeats the refused value.
        EXPECT_NE(error.find("line " + std::to_string(c.line)), std::string::npos) << error;
        EXPECT_EQ(error.find(c.value), std::string::npos);
    }
}

// Reuses the temporary folder, the drive mapping and the default boxes.
class GamePathTest : public EarlierSettingsTest {};

TEST_F(GamePathTest, SetgamepathTable)
{
    // Because C: maps to dir, the TZ cases whose folder resolves to C:\Games\Ostre find Mixer.exe
    // and report the mixer as present.
    fs::create_directories(dir / "Games" / "Ostre" / "VTR TZ Mixer");
    spit(dir / "Games" / "Ostre" / "VTR TZ Mixer" / "Mixer.exe", "");
    // A registry kept in a file inside the test folder. It holds only the App Paths entry written
    // next.
    platform::Registry registry(dir / "registry.reg");
    const std::string appPaths = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    registry.setString(appPaths + "ostreline.exe", "", "C:\\Games\\Ostre\\ostreline.exe");
    registry.setString(appPaths + "ostreline.exe", "Path", "C:\\Games\\Ostre");

    struct Case {
        const char* selector;
        std::array<const char*, 6> lines;  // lines 0..5
        const char* exe;
        const char* folder;
        bool mixer;
        const char* capture;
        const char* adapter;
    };
    const Case cases[] = {
        {"AX", {"C:\\ax\\apexline.exe", "C:\\ax", "C:\\tz\\o.exe", "C:\\tz", "On", "3"},
         "C:\\ax\\apexline.exe", "C:\\ax", false, "On", "3"},
        {"TZ", {"C:\\ax\\apexline.exe", "C:\\ax", "C:\\tz\\o.exe", "C:\\Games\\Ostre", "on", ""},
         "C:\\tz\\o.exe", "C:\\Games\\Ostre", true, "Off", "0"},
        // No folder line: the registry's App Paths entry, when there is one.
        {"TZ", {"", "", "C:\\old.exe", "", "", ""},
         "C:\\Games\\Ostre\\ostreline.exe", "C:\\Games\\Ostre", true, "Off", "0"},
        {"AX", {"C:\\ax\\apexline.exe", "", "", "", "Off", "x"}, "", "", false, "Off", "x"},
        {"XY", {"a", "b", "c", "d", "On", "1"}, "", "", false, "On", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " " + c.lines[1] + c.lines[3]);
        EarlierSettingsFile settings;
        for (int i = 0; i < 6; ++i)
            settings.setValue(i, c.lines[static_cast<std::size_t>(i)]);
        // setgamepath can rewrite the capture and adapter lines, so those are read back from
        // settings after the call.
        const auto path = lounge::earlier::setgamepath(settings, c.selector, registry);
        EXPECT_EQ(path.gameExe, c.exe);
        EXPECT_EQ(path.gameFolder, c.folder);
        EXPECT_EQ(path.mixerPresent, c.mixer);
        EXPECT_EQ(settings.value(Line::Capture), c.capture);
        EXPECT_EQ(settings.value(Line::Adapter), c.adapter);
    }
}

}  // namespace
