/*
 * Tests mapPath, driveRoot and toWindowsSeparators against a real temporary tree. Drive Q is
 * pointed at the temporary folder through PLATFORM_DRIVE_Q, and ScopedEnv restores every variable
 * it changes. Each path component is matched case-insensitively against existing entries. A
 * component with no match, and every component after it, is kept as typed.
 */
#include "platform/WindowsPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "TempFolder.h"

using namespace platform;
using platform::test::TempFolder;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because a pointer returned by
    // getenv is not kept valid once the environment changes. The name pointer itself is stored, so
    // it must outlive this object.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        // Tracked apart from m_old, so that a variable that was unset is unset again instead of
        // being set to an empty value.
        m_had = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Members are initialised in declaration order: root reads folder's path and drive reads root, so
// this order must be kept.
class WindowsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(root / "Games" / "ApexLine" / "FEdata");
        fs::create_directories(root / "Games" / "Both" / "Data");
        // Data and data both exist, so the tests can check which spelling wins when a component
        // matches more than one entry.
        fs::create_directories(root / "Games" / "Both" / "data");
        std::ofstream(root / "Games" / "ApexLine" / "FEdata" / "Car.DAT") << "x";
    }
    TempFolder folder;
    std::filesystem::path root = folder.path();
    ScopedEnv drive{"PLATFORM_DRIVE_Q", root.c_str()};
};

// The expected result "Games/Both/Data" for "DATA" follows from byte order: 'D' is 0x44 and sorts
// before 'd' at 0x64. "." and ".." are kept as written and never resolved, and doubled separators
// collapse to one.
TEST_F(WindowsPathTest, MapsComponentsCaseInsensitively) {
    struct Case {
        std::string input;
        std::string expected;  // relative to the temp root
    } cases[] = {
        {"Q:\\GAMES\\apexline\\fedata\\car.dat", "Games/ApexLine/FEdata/Car.DAT"},
        {"q:\\games\\APEXLINE\\newfile.txt", "Games/ApexLine/newfile.txt"},
        {"Q:\\games\\Missing\\SubDir\\File.Txt", "Games/Missing/SubDir/File.Txt"},
        {"Q:\\games\\apexline\\fedata\\car.dat\\below", "Games/ApexLine/FEdata/Car.DAT/below"},
        {"Q:\\Games\\Both\\Data", "Games/Both/Data"},  // exact spelling preferred
        {"Q:\\Games\\Both\\data", "Games/Both/data"},
        {"Q:\\Games\\Both\\DATA", "Games/Both/Data"},  // else the first in byte order
        {"Q:\\\\games\\\\apexline\\", "Games/ApexLine/"},
        {"Q:games/apexline", "Games/ApexLine"},
        {"Q:\\games\\.\\apexline\\..\\apexline", "Games/./ApexLine/../ApexLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(mapPath(c.input).string(), (root / c.expected).string());
    }
    // Linux paths are matched the same way.
    EXPECT_EQ(mapPath(root.string() + "/GAMES\\apexline"), root / "Games" / "ApexLine");
    // An empty input maps to an empty path.
    EXPECT_EQ(mapPath(""), std::filesystem::path());
}

TEST_F(WindowsPathTest, RelativePathsStayRelative) {
    auto previous = std::filesystem::current_path();
    // Relative inputs are matched against the current directory, so it is moved to the temporary
    // root and restored afterwards. EXPECT failures do not return early, so the restore always
    // runs.
    std::filesystem::current_path(root);
    EXPECT_EQ(mapPath("games\\apexline\\FEDATA\\Log.txt"), std::filesystem::path("Games/ApexLine/FEdata/Log.txt"));
    // A name that matches nothing keeps its spelling and stays relative.
    EXPECT_EQ(mapPath("Log.txt"), std::filesystem::path("Log.txt"));
    std::filesystem::current_path(previous);
}

TEST_F(WindowsPathTest, DriveRoots) {
    EXPECT_EQ(driveRoot('q'), root);
    EXPECT_EQ(driveRoot('Q'), root);

    TempFolder wine;
    std::filesystem::create_directories(wine.path() / "dosdevices" / "d:");
    ScopedEnv prefix("WINEPREFIX", wine.path().c_str());
    // With no drive variable for D, the root comes from WINEPREFIX's dosdevices entry; E has
    // neither a variable nor an entry there, so it falls back to "/", as does '1', which is not a
    // drive letter.
    ScopedEnv noD("PLATFORM_DRIVE_D", nullptr);
    ScopedEnv noE("PLATFORM_DRIVE_E", nullptr);
    EXPECT_EQ(driveRoot('d'), wine.path() / "dosdevices" / "d:");
    EXPECT_EQ(driveRoot('E'), std::filesystem::path("/"));
    EXPECT_EQ(driveRoot('1'), std::filesystem::path("/"));
}

TEST(WindowsSeparators, SlashesBecomeBackslashes) {
    EXPECT_EQ(toWindowsSeparators("C:/Games/ApexLine/"), "C:\\Games\\ApexLine\\");
    EXPECT_EQ(toWindowsSeparators("a\\b/c"), "a\\b\\c");
}

}  // namespace
