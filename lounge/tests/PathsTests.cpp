// Folder lookups of the lounge client in the registry store and on disk.
#include "lounge/MainState.h"
#include "lounge/Paths.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

class PathsTest : public ::testing::Test {
protected:
    // Each test gets its own temporary root, named from the run's random seed and the test name.
    // The fake C: drive is exported through PLATFORM_DRIVE_C, and the registry is backed by a file
    // under the root.
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("paths-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that used the same name.
        fs::remove_all(root);
        fs::create_directories(root / "drive_c");
        setenv("PLATFORM_DRIVE_C", (root / "drive_c").c_str(), 1);
        // Held in an optional so the Registry is constructed only after its folder exists.
        registry.emplace(root / "registry.reg");
    }
    void TearDown() override
    {
        unsetenv("PLATFORM_DRIVE_C");
        fs::remove_all(root);
    }

    fs::path root;
    std::optional<platform::Registry> registry;
};

TEST_F(PathsTest, InstallFolderComesFromUninstallKey)
{
    // Empty when the uninstall key is missing; otherwise the InstallLocation value is returned as
    // stored, trailing backslash included.
    EXPECT_EQ(setrdnpath(*registry), "");
    registry->setString("HKLM\\software\\microsoft\\windows\\currentversion\\uninstall\\RACEDEN_IS1", "InstallLocation",
                        "C:\\Program Files\\Raceden\\");
    EXPECT_EQ(setrdnpath(*registry), "C:\\Program Files\\Raceden\\");
}

TEST_F(PathsTest, HostsPathPrefersTheNtKey)
{
    struct Case {
        const char* nt;
        const char* older;
        const char* expected;
    };
    // The NT key wins when present and gets system32\drivers\etc\hosts appended. The older key
    // gets only \hosts appended.
    const Case cases[] = {
        {"C:\\WINNT", "C:\\WINDOWS", "C:\\WINNT\\system32\\drivers\\etc\\hosts"},
        {nullptr, "C:\\WINDOWS", "C:\\WINDOWS\\hosts"},
        {nullptr, nullptr, "/etc/hosts"},  // no system folder: the machine's own hosts file
    };
    for (const Case& c : cases) {
        // Both keys are deleted in every case, so values from an earlier case never carry over.
        registry->deleteKey(kWindowsNtKey);
        registry->deleteKey(kWindowsKey);
        if (c.nt)
            registry->setString(kWindowsNtKey, kSystemRootValue, c.nt);
        if (c.older)
            registry->setString(kWindowsKey, kSystemRootValue, c.older);
        EXPECT_EQ(sethostpath(*registry), c.expected) << (c.nt ? c.nt : "-") << " " << (c.older ? c.older : "-");
    }
}

TEST_F(PathsTest, GameFoldersFromLinesThenRegistry)
{
    struct Case {
        const char* line1;
        const char* line2;
        const char* appPath2;
        const char* appPath1;
        const char* selector;
        const char* game2;
        const char* game1;
        const char* game;
    };
    // line1 goes into Game2Folder and line2 into Game1Folder. A non-empty line beats the registry,
    // and a registry value gains a trailing backslash ("C:\Apex" becomes "C:\Apex\"). AX picks
    // game 2, TZ picks game 1, and an empty selector leaves gameFolder as it was.
    const Case cases[] = {
        {"", "", "C:\\Apex", "C:\\Ostre\\", "AX", "C:\\Apex\\", "C:\\Ostre\\", "C:\\Apex\\"},
        {"D:\\Mine\\", "", "C:\\Apex", "C:\\Ostre", "TZ", "D:\\Mine\\", "C:\\Ostre\\", "C:\\Ostre\\"},
        {"", "", nullptr, nullptr, "AX", "", "", ""},
        {"D:\\A\\", "D:\\B\\", nullptr, nullptr, "", "D:\\A\\", "D:\\B\\", "kept"},
    };
    for (const Case& c : cases) {
        registry->deleteKey(kGame2AppPathKey);
        registry->deleteKey(kGame1AppPathKey);
        if (c.appPath2)
            registry->setString(kGame2AppPathKey, kAppPathValue, c.appPath2);
        if (c.appPath1)
            registry->setString(kGame1AppPathKey, kAppPathValue, c.appPath1);
        MainState state;
        // A sentinel showing whether setgamepath overwrote gameFolder.
        state.gameFolder = "kept";
        state.settings.setValue(SettingsLine::Game2Folder, c.line1);
        state.settings.setValue(SettingsLine::Game1Folder, c.line2);
        setgamepath(state, c.selector, *registry);
        EXPECT_EQ(state.game2Folder, c.game2);
        EXPECT_EQ(state.game1Folder, c.game1);
        EXPECT_EQ(state.gameFolder, c.game);
        // The lines hold what was found, and stay empty for a missing entry.
        EXPECT_EQ(state.settings.value(SettingsLine::Game2Folder), c.game2);
        EXPECT_EQ(state.settings.value(SettingsLine::Game1Folder), c.game1);
    }
}

TEST_F(PathsTest, MixerFoundCaseInsensitivelyUnderWineTree)
{
    const fs::path game = root / "drive_c" / "Games" / "Ostre Line";
    fs::create_directories(game / "vtr tz MIXER");
    // The C: path maps onto drive_c with each component matched regardless of case. The folder
    // alone is not enough; Mixer.exe must exist in it.
    EXPECT_FALSE(mixerdetect("C:\\GAMES\\ostre line\\"));
    std::ofstream(game / "vtr tz MIXER" / "Mixer.exe") << "MZ";
    EXPECT_TRUE(mixerdetect("C:\\GAMES\\ostre line\\"));
    EXPECT_FALSE(mixerdetect(""));

    // A registry value in another case and without a trailing backslash still finds the mixer.
    // mixerPresent is set for TZ and cleared again for AX.
    registry->setString(kGame1AppPathKey, kAppPathValue, "c:\\games\\OSTRE LINE");
    MainState state;
    setgamepath(state, "TZ", *registry);
    EXPECT_TRUE(state.mixerPresent);
    setgamepath(state, "AX", *registry);
    EXPECT_FALSE(state.mixerPresent);
}

}  // namespace
