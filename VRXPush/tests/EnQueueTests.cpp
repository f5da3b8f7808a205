// Queueing packages: the checks of VRXPush_EnQPatch and VRXPush_EnQSystemPatch with their
// log lines, the registry settings they need, and the status words of an idle engine.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PushTestSupport.h"
#include "VRXPush/PushConfig.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/VRXPushExports.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using namespace pushtest;

namespace {

class EnQueue : public PushTest {};

TEST_F(EnQueue, QueuesAPackageAndMakesItsStageFolder)
{
    // Package takes a dir relative to the test folder and a server name. The log shows the full
    // dir and the URL built from the name.
    PatchPackage package = Package("games/pack", "Lib/VRX/System");
    EXPECT_EQ(VRXPush_EnQPatch(&package), 1);
    EXPECT_TRUE(fs::is_directory(Folder() / "games/pack/Stage"));
    // EnQPatch logs the dir and name, then the stage folder it created, then the server URL.
    EXPECT_TRUE(InOrder(LogLines(), {"EnQPatch(" + Dir("games/pack") + " , Lib/VRX/System)",
                                     "Dir created in loop: " + Dir("games/pack") + "\\Stage",
                                     "  URL = " + Url("Lib/VRX/System")}));
}

// One row of ChecksEachPackage: the inputs, the expected return, and the log text that must appear
// or must not.
struct EnQueueCase {
    const char* label;
    std::string dir;  // relative to the test folder; "\\" alone stays as it is
    std::string name;
    uint32_t bandwidth;
    int32_t result;
    std::vector<std::string> lines;   // in this order
    std::vector<std::string> absent;  // nowhere in the log
};

// 99 and 60001 fall just outside the accepted 100..60000 (0 means full bandwidth), so the package
// is still queued but with a warning.
const char kWarning99[] =
    "Warning: EnQPatch()... pkg->maxBandwidth = 99 is invalid, setting to 0=FULL Bandwidth";
const char kWarning60001[] =
    "Warning: EnQPatch()... pkg->maxBandwidth = 60001 is invalid, setting to 0=FULL Bandwidth";

TEST_F(EnQueue, ChecksEachPackage)
{
    // An '@' in a row stands for the test folder plus "/". Each trailing backslash is removed with
    // its own log line, so "\" alone becomes empty, gets "No directory specified" and returns 0.
    const std::vector<EnQueueCase> cases = {
        {"bandwidth 99", "a", "P", 99, 1, {kWarning99, "EnQPatch(@a , P)"}, {}},
        {"bandwidth 60001", "b", "P", 60001, 1, {kWarning60001}, {}},
        {"bandwidth 100", "c", "P", 100, 1, {"EnQPatch(@c , P)"}, {"Warning"}},
        {"bandwidth 60000", "d", "P", 60000, 1, {"EnQPatch(@d , P)"}, {"Warning"}},
        {"bandwidth 0", "e", "P", 0, 1, {"EnQPatch(@e , P)"}, {"Warning"}},
        {"three backslashes", "f\\\\\\", "P", 0, 1,
         {"EnQPatch(@f\\\\\\ , P)", "  Removing a '\\'", "  Removing a '\\'", "  Removing a '\\'",
          "  URL = " + Url("P")}, {}},
        {"single backslash", "\\", "P", 0, 0, {"EnQPatch(\\ , P)", "  Removing a '\\'",
                                               "ERROR: No directory specified"}, {"URL"}},
        {"empty dir", "", "P", 0, 0, {"Error: EnQPatch()... pkg->dir is empty"}, {"URL"}},
        {"empty name", "g", "", 0, 0, {"Error: EnQPatch()... pkg->name is empty"}, {"URL"}},
    };
    for (const EnQueueCase& test : cases) {
        SCOPED_TRACE(test.label);
        // A fresh engine for each row moves the previous log to Push_Log_Old.txt. Each row then
        // sees only its own lines, and the checks for absent text rely on that.
        PushEngine::DestroyInstance();
        PatchPackage package = Package(test.dir, test.name, test.bandwidth);
        EXPECT_EQ(VRXPush_EnQPatch(&package), test.result);
        const std::string log = LogText();
        std::vector<std::string> lines;
        for (std::string line : test.lines) {
            // For example, "EnQPatch(@a , P)" becomes "EnQPatch(<folder>/a , P)".
            if (const std::size_t at = line.find('@'); at != std::string::npos)
                line.replace(at, 1, Folder().string() + "/");
            lines.push_back(line);
        }
        EXPECT_TRUE(InOrder(LogLines(), lines));
        for (const std::string& absent : test.absent)
            EXPECT_EQ(log.find(absent), std::string::npos) << absent;
    }
    // The three backslashes are gone from the stage folder's path.
    EXPECT_TRUE(fs::is_directory(Folder() / "f/Stage"));
}

TEST_F(EnQueue, RefusesANullPackageAndTextsThatFillTheirField)
{
    EXPECT_EQ(VRXPush_EnQPatch(nullptr), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Error: paramater 1 is NULL to EnQPatch()"}));

    PatchPackage package = Package("x", "P");
    // Every byte of dir is 'd', so the field holds no terminator. The find at the end checks that
    // no "EnQPatch(d" line was ever logged from it.
    std::memset(package.dir, 'd', sizeof package.dir);
    package.name[0] = 'P';
    EXPECT_EQ(VRXPush_EnQPatch(&package), 0);
    package = Package("x", "P");
    // Every byte of name is 'n', so the name field is now the one without a terminator.
    std::memset(package.name, 'n', sizeof package.name);
    EXPECT_EQ(VRXPush_EnQPatch(&package), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Error: EnQPatch()... pkg->dir is not terminated",
                                     "Error: EnQPatch()... pkg->name is not terminated"}));
    EXPECT_EQ(LogText().find("EnQPatch(d"), std::string::npos);
}

TEST_F(EnQueue, WithoutThePatchServerNothingIsQueuedButARunStillFinishes)
{
    // Without PatchServerIP the enqueue is refused, and the value's read fails twice, as the two
    // log lines show.
    platform::Registry::instance().deleteValue(kSystemKey, "PatchServerIP");
    PatchPackage package = Package("a", "P");
    EXPECT_EQ(VRXPush_EnQPatch(&package), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Can't read reg 'PatchServerIP'", "Can't read reg 'PatchServerIP'",
                                     "Patch server location not found in registry"}));
    // A run with nothing queued still reaches the finished status and never calls the fake
    // updater.
    RunUpdates();
    EXPECT_EQ(VRXPush_GetUpdateStatus(nullptr, nullptr), kStatusFinished);
    EXPECT_TRUE(fake.Calls().empty());

    // Without the port alike; once both are there the next enqueue reads them.
    platform::Registry::instance().setString(kSystemKey, "PatchServerIP", kHost);
    platform::Registry::instance().deleteValue(kSystemKey, "PatchServerPort");
    EXPECT_EQ(VRXPush_EnQPatch(&package), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Can't read reg 'PatchServerPort'"}));
    platform::Registry::instance().setString(kSystemKey, "PatchServerPort", kPort);
    EXPECT_EQ(VRXPush_EnQPatch(&package), 1);
}

TEST_F(EnQueue, SystemPackagesLiveUnderTheInstallFolder)
{
    platform::Registry::instance().setString(kVexmoorKey, "InstallPath", Dir("install"));
    const std::string install = Dir("install");
    // The logged dir uses backslashes, so the expected text turns the install path's '/' into
    // '\\'. The stage folders are checked on the real path.
    std::string windows = install;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    const struct {
        int32_t kind;
        const char* folder;
        const char* name;
    } kinds[] = {{0, "System", "Lib/VRX/System"}, {1, "Push", "Lib/VRX/Push"}, {2, "Pelloran", "Lib/VRX/Pelloran"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        EXPECT_EQ(VRXPush_EnQSystemPatch(kind.kind), 1);
        EXPECT_TRUE(InOrder(LogLines(), {"EnQPatch(" + windows + "\\" + kind.folder + " , " + kind.name + ")",
                                         "  URL = " + Url(kind.name)}));
        EXPECT_TRUE(fs::is_directory(fs::path(install) / kind.folder / "Stage"));
    }
    // Kinds outside 0..2 give an empty dir and are refused with the empty-dir error.
    EXPECT_EQ(VRXPush_EnQSystemPatch(3), 0);
    EXPECT_EQ(VRXPush_EnQSystemPatch(-1), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Error: EnQPatch()... pkg->dir is empty",
                                     "Error: EnQPatch()... pkg->dir is empty"}));
}

TEST_F(EnQueue, SystemPackagesNeedAnInstallFolder)
{
    // The install folder is missing here, and for kind 1 it is empty; both are refused with the
    // same log line.
    EXPECT_EQ(VRXPush_EnQSystemPatch(0), 0);
    platform::Registry::instance().setString(kVexmoorKey, "InstallPath", "");
    EXPECT_EQ(VRXPush_EnQSystemPatch(1), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"ERR: can't read reg 'InstallPath'", "ERR: can't read reg 'InstallPath'"}));
    EXPECT_EQ(LogText().find("EnQPatch("), std::string::npos);
    // Joining an empty install folder with "System" would give "/System", so no stage may appear
    // there.
    EXPECT_FALSE(fs::exists("/System/Stage"));
}

TEST_F(EnQueue, StatusWordsOfAnIdleAndAFinishedEngine)
{
    // Before any run, the engine reports kStatusInitializing and sets both counts to zero.
    EXPECT_EQ(VRXPush_GetUpdateStatus(nullptr, nullptr), kStatusInitializing);
    uint32_t a = 7, b = 7;
    EXPECT_EQ(VRXPush_GetUpdateStatus(&a, &b), kStatusInitializing);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    RunUpdates();
    EXPECT_EQ(VRXPush_GetUpdateStatus(nullptr, nullptr), kStatusFinished);
    uint32_t words[4] = {9, 9, 9, 9};
    EXPECT_EQ(VRXPush_GetStatus(words), kStatusFinished);
    EXPECT_EQ(words[0], 100u);  // nothing to download counts as 100 of 100
    EXPECT_EQ(words[1], 100u);
    EXPECT_EQ(words[2], 0u);
    // The fourth word repeats the status, 5 for finished.
    EXPECT_EQ(words[3], 5u);
    EXPECT_EQ(VRXPush_GetStatus(nullptr), kStatusFinished);
    // Cancel refuses a null name with 0.
    EXPECT_EQ(VRXPush_Cancel(nullptr), 0);
}

TEST_F(EnQueue, PelloranPathComesFromTheRegistry)
{
    char buffer[64];
    // A null buffer gives null whatever the size.
    EXPECT_EQ(VRXPush_GetPath_Pelloran(nullptr, 10), nullptr);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(VRXPush_GetPath_Pelloran(buffer, sizeof buffer), buffer);
    // Without the registry value, the buffer gets an empty text instead of keeping its 'x' bytes.
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(InOrder(LogLines(), {"Can't read reg 'PELLORAN.EXE'"}));

    platform::Registry::instance().setString(kPelloranKey, "PELLORAN.EXE", "C:/Vexmoor/Pelloran/pelloran.exe");
    EXPECT_EQ(VRXPush_GetPath_Pelloran(buffer, sizeof buffer), buffer);
    // The stored path comes back with each '/' turned into '\\'.
    EXPECT_STREQ(buffer, "C:\\Vexmoor\\Pelloran\\pelloran.exe");
    // A buffer too small for the path gets none of it.
    char small[8] = "keep";
    EXPECT_EQ(VRXPush_GetPath_Pelloran(small, sizeof small), small);
    // The 8-byte buffer cannot hold the 32-character path and its terminator, so it is emptied
    // rather than cut short.
    EXPECT_STREQ(small, "");
}

TEST_F(EnQueue, TheEngineKeepsThePreviousLog)
{
    // With the engine destroyed, the next export call makes a new one, and that new engine moves
    // the previous log aside.
    PushEngine::DestroyInstance();
    {
        std::ofstream previous(Folder() / "Push_Log.txt");
        previous << "earlier run\n";
    }
    EXPECT_EQ(VRXPush_GetUpdateStatus(nullptr, nullptr), kStatusInitializing);
    std::ifstream old(Folder() / "Push_Log_Old.txt");
    std::string line;
    std::getline(old, line);
    EXPECT_EQ(line, "earlier run");
    // The new log starts without the earlier run's text.
    EXPECT_EQ(LogText().find("earlier run"), std::string::npos);
}

}  // namespace
