// The demo folder's game files pass the game-file scan with the shipped tables; the CRC
// of a whole list is checked with zlib, not with the scan's own CRC code.
#include "lounge/demo/DemoGameFiles.h"

#include "lounge/MainState.h"
#include "lounge/Paths.h"
#include "platform/Registry.h"
#include "platform/WindowsFolder.h"
#include "platform/WindowsPath.h"
#include "lounge/SettingsFile.h"
#include "lounge/race/GameFileScan.h"
#include "lounge/race/ScanTables.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

// zlib's crc32 gives the finished CRC, with its final complement applied; the complement undoes
// it, leaving the register value that the scan and crcForgeBytes work with.
uint32_t scanCrcOf(const std::string& bytes)
{
    return ~static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the scan's messages so that a failing check can print them, and records whether create
// and join were enabled.
struct LinesView : ScanView {
    void crcmess(const std::string& text) override { lines.push_back(text); }
    void messageBox(const std::string& text) override { lines.push_back("box: " + text); }
    void enableCreateAndJoin() override { enabled = true; }
    std::vector<std::string> lines;
    bool enabled = false;
};

class DemoGameFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test name, so concurrent runs and tests
        // never share a folder; anything left from an earlier run is removed first.
        folder = fs::temp_directory_path() / ("demo-files-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST(CrcForge, FourBytesReachAnyTarget)
{
    // The prefixes are empty, short and longer than one block. The targets include all zeros and
    // all ones, and each result is checked with zlib rather than with the code under test.
    for (const std::string& prefix : {std::string(), std::string("abc"), std::string(205, '\x5A')})
        for (uint32_t target : {0u, 0xFFFFFFFFu, 0x5A3C96E1u, 0x12345678u}) {
            const uint32_t before = scanCrcOf(prefix);
            const std::string bytes = crcForgeBytes(before, target);
            ASSERT_EQ(bytes.size(), 4u);
            EXPECT_EQ(scanCrcOf(prefix + bytes), target) << prefix.size() << " " << target;
        }
}

TEST_F(DemoGameFilesTest, BothGamesPassTheScanWithTheShippedTables)
{
    SettingsFile settings;
    // A settings line that is not a game folder must survive the rewrite unchanged.
    settings.setValue(SettingsLine::ServerListMode, "Manual");
    ASSERT_TRUE(settings.write(folder / SettingsFile::kFileName));

    std::string error;
    ASSERT_TRUE(prepareDemoGameFiles(folder, &error)) << error;

    SettingsFile written;
    ASSERT_EQ(written.read(folder / SettingsFile::kFileName), SettingsFile::ReadResult::Read);
    EXPECT_EQ(written.value(SettingsLine::Game2Folder), (folder / "game2").string() + "/");
    EXPECT_EQ(written.value(SettingsLine::Game1Folder), (folder / "game1").string() + "/");
    EXPECT_EQ(written.value(SettingsLine::ServerListMode), "Manual");

    const std::vector<uint32_t>& accepted = defaultScanTables().acceptedListCrcs;
    for (const auto& [game, list, gameFolder] : {std::tuple{"AX", "axcrc.rdn", "game2"}, std::tuple{"TZ", "tzcrc.rdn", "game1"}}) {
        const std::string bytes = fileText(folder / list);
        EXPECT_EQ(bytes.size() % 208, 0u);
        // The whole list's CRC, computed independently, must be one that the shipped tables
        // accept.
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), scanCrcOf(bytes)), accepted.end()) << list;

        MainState state;
        // The state is filled as the scan expects it at login: folders with a trailing "/", and
        // the scan's game code.
        state.installFolder = folder.string() + "/";
        state.gameFolder = (folder / gameFolder).string() + "/";
        state.scanGame = game;
        LinesView view;
        EXPECT_EQ(GameFileScan().crcscan(state, list, view), 0) << ::testing::PrintToString(view.lines);
        EXPECT_TRUE(state.scanOk);
        EXPECT_TRUE(view.enabled);
    }
}

// An existing game line and an existing, invalid CRC list must both be kept, and the empty game
// line is still filled.
TEST_F(DemoGameFilesTest, ExistingFilesAndSettingsAreKept)
{
    SettingsFile settings;
    settings.setValue(SettingsLine::Game2Folder, "C:\\Games\\Apex\\");
    ASSERT_TRUE(settings.write(folder / SettingsFile::kFileName));
    {
        std::ofstream(folder / "tzcrc.rdn", std::ios::binary) << "mine";
    }
    std::string error;
    ASSERT_TRUE(prepareDemoGameFiles(folder, &error)) << error;
    // A second run finds every file present and no empty game line, so it writes nothing.
    ASSERT_TRUE(prepareDemoGameFiles(folder, &error)) << error;  // a second run changes nothing
    EXPECT_EQ(fileText(folder / "tzcrc.rdn"), "mine");

    SettingsFile written;
    ASSERT_EQ(written.read(folder / SettingsFile::kFileName), SettingsFile::ReadResult::Read);
    EXPECT_EQ(written.value(SettingsLine::Game2Folder), "C:\\Games\\Apex\\");
    EXPECT_EQ(written.value(SettingsLine::Game1Folder), (folder / "game1").string() + "/");
}

// The demo's race: the stand-in game under both names, the demo car's catalogues, and a
// hosts file of the demo's own through its registry store's Windows folder.
TEST_F(DemoGameFilesTest, DemoRaceInstallsTheStandInGameAndItsOwnHostsFile)
{
    const fs::path standIn = folder / "stand-in";
    std::ofstream(standIn, std::ios::binary) << "#!stand-in game";
    platform::Registry registry(folder / "registry.reg");
    std::string error;
    ASSERT_TRUE(prepareDemoGameFiles(folder, &error)) << error;
    ASSERT_TRUE(installDemoRace(folder, standIn, registry, &error)) << error;
    for (const fs::path& exe : {folder / "game2" / "apexline.exe", folder / "game1" / "ostreline.exe"}) {
        EXPECT_EQ(fileText(exe).rfind("#!stand-in game", 0), 0u);
        // The owner execute bit shows that the permissions step took effect.
        EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
    EXPECT_FALSE(fileText(folder / "specfile.rdn").empty());
    EXPECT_FALSE(fileText(folder / "parts.log").empty());
    const std::string hosts = sethostpath(registry);
    // The hosts path derived from the registry must lead to the demo folder's own hosts file.
    EXPECT_EQ(platform::mapPath(hosts), fs::absolute(folder / "windows" / "hosts"));
    EXPECT_EQ(fileText(folder / "windows" / "hosts"), "127.0.0.1 localhost\n");

    // The scan still passes with the stand-in in place of the empty executables.
    for (const auto& [game, list, gameFolder] : {std::tuple{"AX", "axcrc.rdn", "game2"}, std::tuple{"TZ", "tzcrc.rdn", "game1"}}) {
        MainState state;
        state.installFolder = folder.string() + "/";
        state.gameFolder = (folder / gameFolder).string() + "/";
        state.scanGame = game;
        LinesView view;
        EXPECT_EQ(GameFileScan().crcscan(state, list, view), 0) << ::testing::PrintToString(view.lines);
    }
    // A store that has a Windows folder keeps it.
    platform::Registry own(folder / "own.reg");
    // A store that already names a system root must keep that value after installDemoRace.
    own.setString(platform::kWindowsKey, platform::kSystemRootValue, "/elsewhere");
    ASSERT_TRUE(installDemoRace(folder, standIn, own, &error)) << error;
    EXPECT_EQ(own.getString(platform::kWindowsKey, platform::kSystemRootValue).value_or(""), "/elsewhere");
}

}  // namespace
