// Settings file, skin page and the registry-held lounge settings.
#include <gtest/gtest.h>

#include "lounge/tests/TestTexts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "lounge/LoungeSettings.h"
#include "lounge/SettingsFile.h"
#include "lounge/SkinPage.h"
#include "lounge/TextCodecs.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using lounge::SettingsFile;
namespace Line = lounge::SettingsLine;

using loungetest::digits;
using loungetest::slurp;

namespace {

// Writes the bytes unchanged in binary mode, so each test decides every line ending itself.
void spit(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Splits only at "\r\n": "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a"}, so a final "\r\n" adds
// no empty entry, and a lone "\n" stays inside a line.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Shared by the three suites below: a random temporary folder with a lowercase "raceden"
// subfolder, drive C and the registry store mapped into it, and file set to where the settings
// file belongs.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::temp_directory_path() / ("rdnlogic-settings-" + std::to_string(random()));
        fs::create_directories(dir / "raceden");
        ::setenv("PLATFORM_DRIVE_C", dir.c_str(), 1);
        ::setenv("PLATFORM_REGISTRY", (dir / "registry.reg").c_str(), 1);
        // Seed 7 fixes the prefix characters the digit codec picks, so coded lines repeat between
        // runs.
        lounge::seedCodecRandom(7);
        file = dir / "raceden" / SettingsFile::kFileName;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path file;
};

using SettingsFileTest = TempFolderTest;

// "C:\RACEDEN\" finds the lowercase "raceden" folder, and an empty install folder leaves the bare
// file name.
TEST_F(SettingsFileTest, PathIsInstallFolderPlusNameFoundCaseInsensitively) {
    EXPECT_EQ(SettingsFile::pathFor("C:\\RACEDEN\\"), file);
    EXPECT_EQ(SettingsFile::pathFor(""), fs::path("rdnpathv3.set"));
}

// All kLineCount (61) values are set; every third is empty and the rest carry bytes 0xAC and 0xFF,
// a colon and a backslash, so the codec must carry any byte.
TEST_F(SettingsFileTest, SixtyOneValuesRoundTripAsCodedCrlfLines) {
    SettingsFile settings;
    for (int i = 0; i < SettingsFile::kLineCount; ++i)
        settings.setValue(i, i % 3 == 0 ? std::string() : "v" + std::to_string(i) + "\xAC\xFF:\\x y");
    settings.setValue(Line::Game2Password, "pa ss");
    ASSERT_TRUE(settings.write(file));

    const std::string bytes = slurp(file);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const auto lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 61u);
    for (int i = 0; i < SettingsFile::kLineCount; ++i) {
        EXPECT_EQ(lines[i], settings.codedLines()[i]);
        EXPECT_EQ(lines[i].find_first_not_of("0123456789"), std::string::npos) << "line " << i;
    }
    // The two prefix characters alone make two three-digit groups.
    EXPECT_EQ(lines[0].size(), 6u) << "an empty value is six digits";

    SettingsFile reread;
    // Reading keeps the coded lines as well as the values, so the reread object matches on both.
    ASSERT_EQ(reread.read(file), SettingsFile::ReadResult::Read);
    EXPECT_EQ(reread.values(), settings.values());
    EXPECT_EQ(reread.codedLines(), settings.codedLines());
}

// Lines that still hold what was read go back byte for byte, decodable or not; a value
// the program changed is coded afresh; a line the file lacked is coded as empty.
TEST_F(SettingsFileTest, UnchangedLinesAreWrittenBackAsRead) {
    std::string text;
    std::vector<std::string> raw(40);
    for (int i = 0; i < 40; ++i)
        raw[i] = lounge::passenc("value " + std::to_string(i));
    raw[25] = "not digits at all \xFF";
    raw[26] = "123456x89";  // a broken group
    raw[27] = "";           // a blank line
    raw[Line::Game2UserName] = "garbage";
    for (const std::string& line : raw)
        text += line + "\n";  // written by another program, with bare line feeds
    spit(file, text);

    SettingsFile settings;
    ASSERT_EQ(settings.read(file), SettingsFile::ReadResult::Read);
    settings.setValue(Line::Game2UserName, "racer");
    ASSERT_TRUE(settings.write(file));
    // Only the changed line is coded afresh; the file now has all 61 lines in "\r\n" form.
    auto lines = crlfLines(slurp(file));
    ASSERT_EQ(lines.size(), 61u);
    for (int i = 0; i < 40; ++i) {
        if (i != Line::Game2UserName) {
            EXPECT_EQ(lines[i], raw[i]) << "line " << i;
        }
    }
    EXPECT_EQ(lounge::passdec2(lines[Line::Game2UserName]), "racer");
    EXPECT_EQ(lines[50].size(), 6u) << "a line the file lacked is an empty value";

    // A second round keeps them too.
    SettingsFile again;
    // Reading the rewritten file and writing it back unchanged reproduces every line, random
    // prefixes included.
    ASSERT_EQ(again.read(file), SettingsFile::ReadResult::Read);
    ASSERT_TRUE(again.write(file));
    EXPECT_EQ(crlfLines(slurp(file)), lines);
}

TEST_F(SettingsFileTest, ReadsEveryLineEndingAndLeavesMissingLinesEmpty) {
    struct Case {
        const char* ending;
        bool finalEnding;
    };
    for (const Case& c : {Case{"\r\n", true}, Case{"\n", true}, Case{"\r", true}, Case{"\r\n", false}}) {
        std::string text = digits("C:\\Raceden\\") + c.ending + digits("D:\\Games\\Apex\\") + c.ending +
                           digits("") + c.ending + digits("French");
        if (c.finalEnding)
            text += c.ending;
        spit(file, text);
        SettingsFile settings;
        ASSERT_EQ(settings.read(file), SettingsFile::ReadResult::Read);
        EXPECT_EQ(settings.value(0), "C:\\Raceden\\");
        EXPECT_EQ(settings.value(1), "D:\\Games\\Apex\\");
        EXPECT_EQ(settings.value(2), "");
        EXPECT_EQ(settings.value(3), "French");
        // The coded form is kept exactly as read, not coded again.
        EXPECT_EQ(settings.codedLines()[3], digits("French"));
        for (int i = 4; i < SettingsFile::kLineCount; ++i)
            EXPECT_EQ(settings.value(i), "") << i;
    }
}

TEST_F(SettingsFileTest, LinesBeyondSixtyOneAreIgnoredAndNotWrittenBack) {
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += digits("value " + std::to_string(i)) + "\r\n";
    spit(file, text);
    SettingsFile settings;
    ASSERT_EQ(settings.read(file), SettingsFile::ReadResult::Read);
    EXPECT_EQ(settings.value(60), "value 60");
    EXPECT_EQ(settings.value(61), "");
    ASSERT_TRUE(settings.write(file));
    EXPECT_EQ(crlfLines(slurp(file)).size(), 61u);
}

TEST_F(SettingsFileTest, MissingFileGivesEmptyValuesAndTheDefaults) {
    SettingsFile settings;
    // The stale value shows that a read of a missing file clears what was set before and returns
    // Missing.
    settings.setValue(5, "stale");
    EXPECT_EQ(settings.read(file), SettingsFile::ReadResult::Missing);
    EXPECT_EQ(settings.value(5), "");
    // The getters supply defaults without storing them: value(ServerListMode) stays empty and
    // sounds() has no value.
    EXPECT_EQ(settings.panelColour(), "B0B0B0");
    EXPECT_EQ(settings.labelColour(), "000000");
    EXPECT_EQ(settings.buttonColour(), "C0C0C0");
    EXPECT_EQ(settings.language(), "English");
    EXPECT_EQ(settings.serverListMode(), "Automatic");
    EXPECT_EQ(settings.value(Line::ServerListMode), "") << "the mode line itself stays as read";
    EXPECT_FALSE(settings.sounds().has_value()) << "the box keeps its ticked start state";

    // An empty panel colour is stored as its default at the next save.
    settings.applyColourDefaults();
    settings.applyLanguageDefault();
    ASSERT_TRUE(settings.write(file));
    SettingsFile reread;
    reread.read(file);
    EXPECT_EQ(reread.value(Line::PanelColour), "B0B0B0");
    EXPECT_EQ(reread.value(Line::LabelColour), "000000");
    EXPECT_EQ(reread.value(Line::ButtonColour), "C0C0C0");
    EXPECT_EQ(reread.value(Line::Language), "English");
}

// A value already set is kept; only the empty label colour takes its default.
TEST_F(SettingsFileTest, DefaultsOnlyReplaceEmptyValues) {
    SettingsFile settings;
    settings.setValue(Line::PanelColour, "123456");
    settings.setValue(Line::Language, "German");
    settings.setValue(Line::ServerListMode, "Last Used");
    settings.applyColourDefaults();
    settings.applyLanguageDefault();
    EXPECT_EQ(settings.value(Line::PanelColour), "123456");
    EXPECT_EQ(settings.value(Line::LabelColour), "000000");
    EXPECT_EQ(settings.value(Line::Language), "German");
    EXPECT_EQ(settings.serverListMode(), "Last Used");
}

TEST_F(SettingsFileTest, SoundsLineDecidesTheAllowSoundsBox) {
    struct Case {
        std::string line;
        std::optional<bool> sounds;
    };
    // Only exactly "yes" or "no" decides the box; an empty value, capitals or a trailing space
    // leave it undecided.
    for (const Case& c : {Case{"yes", true}, Case{"no", false}, Case{"", std::nullopt},
                          Case{"YES", std::nullopt}, Case{"no ", std::nullopt}}) {
        spit(file, std::string(23, '\n') + digits(c.line) + "\r\n");
        // Lines 0..22 are empty (bare line ends), line 23 holds the value.
        SettingsFile settings;
        settings.read(file);
        EXPECT_EQ(settings.sounds(), c.sounds) << "'" << c.line << "'";
    }
    // Opposite of reading: true gives "yes" and false gives "no", the two values that read back as
    // decided.
    EXPECT_EQ(SettingsFile::soundsValue(true), "yes");
    EXPECT_EQ(SettingsFile::soundsValue(false), "no");
}

// After a write only owner read and write remain, and a second write narrows the permissions again
// after they were widened to owner-all plus group and others read.
TEST_F(SettingsFileTest, FileIsOwnerOnlyAlsoWhenItExistedWithWiderPermissions) {
    SettingsFile settings;
    settings.setValue(Line::Game1Password, "secret");
    ASSERT_TRUE(settings.write(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(settings.write(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file is left beside it.
    int entries = 0;
    // Counts the "raceden" folder; the registry store sits in the parent folder and is never
    // written here, so one entry means only the settings file is present.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFileAndNamesNoValue) {
    SettingsFile settings;
    settings.setValue(Line::Game2UserName, "racer");
    ASSERT_TRUE(settings.write(file));
    const std::string before = slurp(file);
    const auto codedBefore = settings.codedLines();

    // kDigitCodecMaxLength is the limit passenc enforces, so this value cannot be coded.
    const std::string longPassword(700, 'p');  // beyond what the digit codec can carry
    settings.setValue(Line::Game2Password, longPassword);
    std::string error;
    EXPECT_FALSE(settings.write(file, &error));
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(settings.codedLines(), codedBefore);
    EXPECT_NE(error.find("line 7"), std::string::npos) << error;
    EXPECT_EQ(error.find("ppp"), std::string::npos);

    settings.setValue(Line::Game2Password, "ok");
    // A missing folder is also reported through the error text.
    EXPECT_FALSE(settings.write(dir / "no-such-folder" / SettingsFile::kFileName, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SettingsFileTest, UnreadableFileIsReportedApartFromAMissingOne) {
    // A folder sits at the file's path, so it exists but cannot be read as a file; read reports
    // this as Unreadable, not Missing.
    fs::create_directories(file);  // a folder where the file should be
    SettingsFile settings;
    EXPECT_EQ(settings.read(file), SettingsFile::ReadResult::Unreadable);
}

using SkinPageTest = TempFolderTest;

TEST_F(SkinPageTest, WritesTheNineLinePageExactly) {
    // writecss puts rdntest.htm into the install folder, found as the lowercase "raceden"; the
    // image path goes into url() unchanged, backslash included, and every line ends in "\r\n".
    ASSERT_TRUE(lounge::writecss("C:\\Raceden\\", "images\\stone.jpg"));
    const fs::path page = dir / "raceden" / "rdntest.htm";
    EXPECT_EQ(lounge::skinPagePath("C:\\Raceden\\"), page);
    EXPECT_EQ(slurp(page),
              "<html>\r\n"
              "<head>\r\n"
              "<style type=\"text/css\">\r\n"
              "BODY.main { background-image: url(images\\stone.jpg); font: 9px Verdana; color: blue }\r\n"
              "</style>\r\n"
              "</head>\r\n"
              "<body class = \"main\">\r\n"
              "</body>\r\n"
              "</html>\r\n");
    // An empty image path still gives nine lines, with an empty url().
    EXPECT_EQ(crlfLines(lounge::skinPageText("")).size(), 9u);
    EXPECT_NE(lounge::skinPageText("").find("url(); font"), std::string::npos);
}

TEST_F(SkinPageTest, UnwritablePageIsAFailureNotAThrow) {
    bool written = true;
    // A missing folder makes writecss return false, and the assertion shows it does not throw.
    EXPECT_NO_THROW(written = lounge::writecss("C:\\Raceden\\missing\\", "a.jpg"));
    EXPECT_FALSE(written);
}

using LoungeSettingsTest = TempFolderTest;

// A registry file that does not exist gives empty name lists, the built-in caller names and web
// base, and no moderators; loading does not create the file.
TEST_F(LoungeSettingsTest, AbsentValuesTakeTheDefaults) {
    platform::Registry registry(dir / "empty.reg");
    const auto settings = lounge::LoungeSettings::load(registry);
    EXPECT_TRUE(settings.moderatorNames.empty());
    EXPECT_TRUE(settings.protectedNames.empty());
    EXPECT_EQ(settings.callerName, "quiver");
    EXPECT_EQ(settings.reportCallerName, "Quiver");
    EXPECT_EQ(settings.webBase, lounge::LoungeSettings::kDefaultWebBase);
    EXPECT_FALSE(settings.isModerator("anyone"));
    EXPECT_FALSE(fs::exists(dir / "empty.reg")) << "reading writes nothing";
}

TEST_F(LoungeSettingsTest, ValuesComeFromTheSettingsKey) {
    platform::Registry registry(dir / "store.reg");
    const std::string key = "HKEY_CURRENT_USER\\Software\\Raceden\\Settings";
    // ModeratorNames is split at commas, each entry trimmed and empty entries dropped, so " Alpha
    // , beta,,Gamma Ray " gives three names. Lookups are case-sensitive, so "alpha" is not a
    // moderator.
    ASSERT_TRUE(registry.setString(key, "ModeratorNames", " Alpha , beta,,Gamma Ray "));
    ASSERT_TRUE(registry.setString(key, "ProtectedNames", "Root"));
    ASSERT_TRUE(registry.setString(key, "CallerName", "caller"));
    ASSERT_TRUE(registry.setString(key, "WebBase", "http://lounge.example/"));
    ASSERT_TRUE(registry.setString(key, "StatisticsAddressTZ", "http://stats/tz"));

    const auto settings = lounge::LoungeSettings::load(registry);
    EXPECT_EQ(settings.moderatorNames, (std::vector<std::string>{"Alpha", "beta", "Gamma Ray"}));
    EXPECT_TRUE(settings.isModerator("Gamma Ray"));
    EXPECT_FALSE(settings.isModerator("alpha"));
    EXPECT_TRUE(settings.isProtected("Root"));
    EXPECT_FALSE(settings.isProtected(""));
    EXPECT_EQ(settings.callerName, "caller");
    EXPECT_EQ(settings.webBase, "http://lounge.example/");
    // StatisticsAddressTZ overrides only the TZ address; AX keeps its default and an empty game
    // gives an empty address.
    EXPECT_EQ(settings.statisticsAddress("TZ"), "http://stats/tz");
    EXPECT_EQ(settings.statisticsAddress("AX"), lounge::LoungeSettings::kDefaultStatisticsAddressAX);
    EXPECT_EQ(settings.statisticsAddress(""), "");

    // save writes the copy's fields, and a fresh Registry on the same file loads them back; the
    // moderator list, left unchanged, reloads as it was.
    auto changed = settings;
    changed.protectedNames = {"One", "Two"};
    changed.siteAddress = "http://site/";
    ASSERT_TRUE(changed.save(registry));
    const auto reloaded = lounge::LoungeSettings::load(platform::Registry(dir / "store.reg"));
    EXPECT_EQ(reloaded.protectedNames, changed.protectedNames);
    EXPECT_EQ(reloaded.siteAddress, "http://site/");
    EXPECT_EQ(reloaded.moderatorNames, settings.moderatorNames);
}

TEST_F(LoungeSettingsTest, DefaultStoreIsTheOneNamedByTheEnvironment) {
    // PLATFORM_REGISTRY points into this test's folder.
    EXPECT_EQ(lounge::LoungeSettings::load().callerName, "quiver");
}

}  // namespace
