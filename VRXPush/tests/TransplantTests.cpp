// The install of staged files through a whole run against the fake updater: files moved
// into place, locked files left for Pelloran, names and links that would lead outside
// the target folder refused, a stage left failed or locked cleaned at the next run, and
// the relocations of an earlier install redone.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PushTestSupport.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/PushConfig.h"
#include "VRXPush/VRXPushExports.h"
#include "platform/ConfinedFolder.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using namespace pushtest;
using fakeupdater::Call;
using fakeupdater::Event;
using fakeupdater::Reply;

namespace {

// Reads the whole file as bytes, so the CRLF line ends of a written list compare exactly as they
// are on disk.
std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Makes the parent folders first, so a test can write straight into a deep stage path; the
// truncate replaces any earlier content of the file.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs a whole update of the package "Game" against the fake updater, with the real stage
// installer and, in some tests, a hook that makes named files fail as if locked.
class Transplant : public PushTest {
protected:
    void SetUp() override
    {
        PushTest::SetUp();
        SetStageInstallerFactory(nullptr);  // the real installer
    }
    void TearDown() override
    {
        // Clears the file fault hook before the base teardown, so a hook set by one test cannot
        // fail files in the next.
        platform::SetFileFaultHookForTests(nullptr);
        PushTest::TearDown();
    }

    fs::path Target() const { return Folder() / "Game"; }
    fs::path StagePath() const { return Target() / "Stage"; }

    // Queues the package "Game"; its update stages `files` (name -> content, '\' or '/'
    // in names as the server sent them), announces each with 106, then runs `more`.
    void Run(const std::vector<std::pair<std::string, std::string>>& files,
             std::function<void()> more = {})
    {
        // VRXPush_EnQPatch must accept the package (return 1), or the run below has nothing to
        // install.
        PatchPackage package = Package("Game", "Game");
        ASSERT_EQ(VRXPush_EnQPatch(&package), 1);
        // An available reply for IsUpdateAvailable makes the engine go on to call Update, whose
        // scripted reply follows.
        Reply available;
        available.result = MRB_UPDATE_AVAILABLE;
        available.bytes = 100;
        fake.Script(Url("Game"), Call::IsUpdateAvailable, {available});
        Reply update;
        // Event 105 with the package name comes before the 106 event for each file.
        update.events.push_back({105, std::string("Game")});
        for (const auto& [name, content] : files)
            update.events.push_back({106, name});
        const fs::path stage = StagePath();
        // Runs after the events and writes only names that are relative and hold no ".." and no
        // ':', so a refused name never reaches the disk through the fake and the tests prove that
        // the installer refused it. For example, "Data\\Two\\two.dat" is written to
        // Stage/Data/Two/two.dat, while "../x" and "C:\\x" are skipped. Everything is captured by
        // value because the lambda runs later, during RunUpdates.
        update.afterEvents = [files, stage, more] {
            for (const auto& [name, content] : files) {
                std::string relative = name;
                std::replace(relative.begin(), relative.end(), '\\', '/');
                if (!relative.empty() && relative[0] != '/' && relative.find("..") == std::string::npos &&
                    relative.find(':') == std::string::npos)
                    writeText(stage / relative, content);
            }
            // `more` runs only after the staged files exist, so it can add manifest lines or
            // remove the manifest itself.
            if (more)
                more();
        };
        fake.Script(Url("Game"), Call::Update, {update});
        RunUpdates();
    }
    // Lists the fake's SetLocation calls in call order as "first argument -> second argument", so
    // a test can compare the exact set of relocated files.
    std::vector<std::string> Locations() const
    {
        std::vector<std::string> found;
        for (const auto& call : fake.Calls()) {
            if (call.call == Call::SetLocation)
                found.push_back(call.arguments.at(0) + " -> " + call.arguments.at(1));
        }
        return found;
    }
    // Builds the expected full name with backslashes only; for example, "Deep/er/five.txt" becomes
    // Dir("Game") + "\\Deep\\er\\five.txt".
    std::string Full(const std::string& name) const
    {
        std::string full = Dir("Game") + "\\" + name;
        std::replace(full.begin(), full.end(), '/', '\\');
        return full;
    }
};

TEST_F(Transplant, MovesFilesLeavesALockedOneForPelloranAndAppliesTheScript)
{
    const std::string vexmoor = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\Game";
    writeText(Target() / "three.txt", "old three");
    ::chmod((Target() / "three.txt").c_str(), 0444);  // read-only targets are replaced
    // Every file whose target name is two.dat reports a sharing violation, and any other file gets
    // 0, which makes no fault.
    platform::SetFileFaultHookForTests([](const fs::path& target) -> uint32_t {
        return target.filename() == "two.dat" ? uint32_t{platform::kFileSharingViolation} : 0u;
    });
    Run({{"one.txt", "one"},
         {"Data\\Two\\two.dat", "two"},
         {"three.txt", "three"},
         {"Deep/er/five.txt", "five"},
         {"properties.txt", "updater data"},
         {"reg.upd", "SETREGVALUE HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\Game;Level;7;REG_DWORD\r\n"
                     "SETREGVALUE HKEY_LOCAL_MACHINE\\SOFTWARE\\Other;Level;7;REG_DWORD\r\n"}},
        [this] {
            // An empty line in the middle ends nothing: "four.txt" after it is installed.
            std::ofstream(StagePath() / "manifest.txt", std::ios::app) << "\n\nfour.txt\n";
            // four.txt is staged only after the blank lines are appended, so its install shows
            // that reading goes on past an empty line.
            writeText(StagePath() / "four.txt", "four");
        });

    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    // Each installed file, reg.upd included, must be in the target and gone from the stage.
    for (const char* name : {"one.txt", "three.txt", "four.txt", "Deep/er/five.txt", "reg.upd"}) {
        EXPECT_TRUE(fs::exists(Target() / name)) << name;
        EXPECT_FALSE(fs::exists(StagePath() / name)) << name;
    }
    // three.txt was made read-only at setup and must still be replaced by the staged content.
    EXPECT_EQ(readText(Target() / "three.txt"), "three");
    EXPECT_TRUE(fs::is_directory(Target() / "Data" / "Two"));
    // The folder is made from the name exactly as the server sent it, with the backslash of the
    // target joined to "Deep/er".
    EXPECT_NE(LogText().find("Dir created in loop: " + Dir("Game") + "\\Deep/er"), std::string::npos);
    // The locked file stays in the stage with its content, ready for a later finish.
    EXPECT_FALSE(fs::exists(Target() / "Data" / "Two" / "two.dat"));
    EXPECT_EQ(readText(StagePath() / "Data" / "Two" / "two.dat"), "two");
    // properties.txt is left in the stage and never copied to the target.
    EXPECT_EQ(readText(StagePath() / "properties.txt"), "updater data");
    EXPECT_FALSE(fs::exists(Target() / "properties.txt"));
    EXPECT_FALSE(fs::exists(StagePath() / "manifest.txt"));

    // locked.txt holds a pair of lines for the locked file: its full stage name, then its full
    // target name.
    const std::string stage = Dir("Game") + "\\Stage";
    EXPECT_EQ(readText(StagePath() / "locked.txt"),
              stage + "\\Data\\Two\\two.dat\n" + Dir("Game") + "\\Data\\Two\\two.dat\n");
    // ReLoc.txt holds the relative name in backslash form, so the relocation can be redone at the
    // next run.
    EXPECT_EQ(readText(StagePath() / "ReLoc.txt"), "Data\\Two\\two.dat\n");

    // Only the SETREGVALUE line under the package's own key is applied, and the line under
    // SOFTWARE\Other creates no key.
    platform::Registry& registry = platform::Registry::instance();
    EXPECT_EQ(registry.getDword(vexmoor, "Level"), 7u);
    EXPECT_FALSE(registry.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other"));

    // five.txt is relocated under its backslash name, and two.dat gets no SetLocation because it
    // was never moved.
    const std::vector<std::string> locations = Locations();
    EXPECT_NE(std::find(locations.begin(), locations.end(), "Deep\\er\\five.txt -> " + Full("Deep/er/five.txt")),
              locations.end());
    EXPECT_EQ(std::count_if(locations.begin(), locations.end(),
                            [](const std::string& l) { return l.find("two.dat") != std::string::npos; }),
              0);
    // Checks the log lines in order, covering a copied file, the locked file with error 32, the
    // ignored properties file, the registry script and the end of the manifest.
    EXPECT_TRUE(InOrder(LogLines(), {
        "  Patching file: one.txt", "  File Copied", "    From: " + stage + "\\one.txt",
        "    To:   " + Dir("Game") + "\\one.txt", "    SetLocation", "      From: one.txt",
        "  Patching file: Data\\Two\\two.dat", "  File Locked (32), use Pelloran to finish patch",
        "    From: " + stage + "\\Data\\Two\\two.dat", "    To: " + Dir("Game") + "\\Data\\Two\\two.dat",
        "  Adding File (Data\\Two\\two.dat) to ReLoc.Txt",
        "  Patching file: properties.txt", "  properties.txt file ignored.",
        "  Patching file: reg.upd", "  Found reg.upd file, updating registry with it",
        "  Patching file: four.txt", "EOF encountered"}));
}

TEST_F(Transplant, NamesThatLeadOutsideAreRefusedAndTouchNothing)
{
    // A sentinel outside the target and one inside it show that neither "../x" nor a name resolved
    // against the stage's parent changes a file.
    writeText(Folder() / "x", "sentinel");
    writeText(Target() / "x", "inside");  // what "../x" would take from the stage's parent
    // Parent steps, absolute, drive and UNC names, and a name into the stage's own ReLoc.txt are
    // all refused, while good.txt is still installed in the same run.
    Run({{"../x", "evil"}, {"/etc/x", "evil"}, {"a\\..\\..\\x", "evil"}, {"C:\\x", "evil"},
         {"\\\\server\\share\\x", "evil"}, {"Stage\\ReLoc.txt", "evil"}, {"good.txt", "good"}});

    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    EXPECT_EQ(readText(Folder() / "x"), "sentinel");
    EXPECT_EQ(readText(Target() / "x"), "inside");
    EXPECT_EQ(readText(Target() / "good.txt"), "good");
    const std::string log = LogText();
    for (const char* name : {"../x", "/etc/x", "a\\..\\..\\x", "C:\\x", "Stage\\ReLoc.txt"})
        EXPECT_NE(log.find(std::string("  ERR: refused file name: ") + name), std::string::npos) << name;
    // The refused names must not be relocated either: only good.txt appears in the SetLocation
    // calls.
    EXPECT_EQ(Locations(), std::vector<std::string>{"good.txt -> " + Full("good.txt")});
}

// A name through one of the stage's own files would turn that file into a folder: the
// list of locked files could then not be written, and the install must not call itself
// complete while the folder stays in the stage.
TEST_F(Transplant, NamesThroughTheStagesOwnFilesAreRefused)
{
    // LOCKED.TXT shows that the refusal ignores case, and Err_Log.txt/d/e.txt shows that it holds
    // at any depth below the stage file.
    const std::vector<std::string> names = {"locked.txt/a.txt", "LOCKED.TXT\\b.txt", "ReLoc.txt/c.txt",
                                            "Err_Log.txt/d/e.txt"};
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names)
        files.push_back({name, "evil"});
    files.push_back({"good.txt", "good"});
    Run(files);

    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    EXPECT_EQ(readText(Target() / "good.txt"), "good");
    // None of the stage's own files may appear in the target through these names.
    for (const char* own : {"locked.txt", "ReLoc.txt", "Err_Log.txt"})
        EXPECT_FALSE(fs::exists(Target() / own)) << own;
    const std::string log = LogText();
    for (const std::string& name : names)
        EXPECT_NE(log.find("  ERR: refused file name: " + name), std::string::npos) << name;
    EXPECT_EQ(Locations(), std::vector<std::string>{"good.txt -> " + Full("good.txt")});
}

TEST_F(Transplant, NothingIsWrittenThroughASymbolicLink)
{
    fs::create_directories(Folder() / "outside");
    writeText(Folder() / "outside.txt", "outside");
    fs::create_directories(Target());
    // A folder link and a file link inside the target both point outside the test's target folder.
    fs::create_directory_symlink(Folder() / "outside", Target() / "link");
    fs::create_symlink(Folder() / "outside.txt", Target() / "leaf.txt");
    Run({{"link/evil.txt", "evil"}, {"leaf.txt", "new leaf"}});

    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    // The outside folder stays empty, so link/evil.txt was not written through the folder link.
    EXPECT_TRUE(fs::is_empty(Folder() / "outside"));
    EXPECT_EQ(readText(Folder() / "outside.txt"), "outside");
    // The link itself is replaced by the file; what it named is untouched.
    EXPECT_FALSE(fs::is_symlink(Target() / "leaf.txt"));
    EXPECT_EQ(readText(Target() / "leaf.txt"), "new leaf");
    // The log must hold a failed copy.
    EXPECT_NE(LogText().find("!!File Copy Failed ("), std::string::npos);
}

TEST_F(Transplant, AMissingManifestOrAnOverLongLineIsNeverComplete)
{
    // Without a manifest the installer logs that it could not open its input, and it moves
    // nothing.
    Run({{"one.txt", "one"}}, [this] { fs::remove(StagePath() / "manifest.txt"); });
    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    EXPECT_NE(LogText().find(" ERR: Local_Transplant_Tree failed to open input file: "), std::string::npos);
    EXPECT_FALSE(fs::exists(Target() / "one.txt"));

    // A new engine, a reset fake and a removed stage give the second run a clean start.
    PushEngine::DestroyInstance();
    fake.Reset();
    fs::remove_all(StagePath());
    // A 300-character line is appended after the staged names, so one.txt is still installed but
    // the run does not end complete.
    Run({{"one.txt", "one"}}, [this] {
        std::ofstream(StagePath() / "manifest.txt", std::ios::app) << std::string(300, 'n') << "\n";
    });
    EXPECT_EQ(Status(), kPhaseFailedIncomplete);
    EXPECT_EQ(readText(Target() / "one.txt"), "one");
}

TEST_F(Transplant, ALockedOrFailedStageIsDiscardedAtTheNextRun)
{
    // Each case leaves a marker file in the stage from an earlier run, together with the line the
    // next run is expected to log for it.
    struct Case {
        const char* file;
        const char* content;
        std::string logged;
    } cases[] = {
        {"locked.txt", "a\nb\n", "  Deleting Stage: " + Dir("Game") + "\\Stage"},
        {"Err_Log.txt", "4711\n", "    Err: 4711"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The stage gets the marker and a leftover folder before a fresh engine runs with no
        // Update scripted.
        PushEngine::DestroyInstance();
        fake.Reset();
        writeText(StagePath() / c.file, c.content);
        writeText(StagePath() / "left" / "over.dat", "x");
        PatchPackage package = Package("Game", "Game");
        ASSERT_EQ(VRXPush_EnQPatch(&package), 1);
        RunUpdates();
        EXPECT_EQ(Status(), kStatusFinished);
        // The Err_Log.txt case logs the number read from the file (4711), and the locked.txt case
        // logs the deletion of the stage.
        EXPECT_NE(LogText().find(c.logged), std::string::npos);
        // The marker and the leftover folder are both gone, and the fake received a Clean call.
        EXPECT_FALSE(fs::exists(StagePath() / c.file));
        EXPECT_FALSE(fs::exists(StagePath() / "left"));
        const auto names = fake.CallNames(Url("Game"));
        EXPECT_NE(std::find(names.begin(), names.end(), "Clean"), names.end());
    }
}

TEST_F(Transplant, RelocationsAreRedoneOnceWithCheckedNames)
{
    // The list mixes a blank line, a CRLF end and a parent step, so it checks that blanks are
    // skipped, the CR is stripped and "../evil" is refused.
    writeText(StagePath() / "ReLoc.txt", "a.txt\n\nsub/b.txt\r\n../evil\n");
    PatchPackage package = Package("Game", "Game");
    ASSERT_EQ(VRXPush_EnQPatch(&package), 1);
    RunUpdates();

    EXPECT_EQ(Status(), kStatusFinished);
    // a.txt and sub\b.txt are each relocated once, with sub/b.txt turned into the backslash form.
    EXPECT_EQ(Locations(), (std::vector<std::string>{"a.txt -> " + Full("a.txt"),
                                                     "sub\\b.txt -> " + Full("sub/b.txt")}));
    // The list is removed once it has been applied, so the next run does not redo it.
    EXPECT_FALSE(fs::exists(StagePath() / "ReLoc.txt"));
    EXPECT_NE(LogText().find("  Note: Reloc File exists: " + Dir("Game") + "\\Stage\\ReLoc.txt"),
              std::string::npos);
}

}  // namespace

TEST(ConfinedName, RefusesEveryNameThatCouldLeadElsewhere)
{
    // Empty names, double or trailing separators, "." parts, control characters and any ':' all
    // fail the split.
    for (const char* bad : {"", "/", "../x", "/etc/x", "a\\..\\..\\x", "C:\\x", "\\\\server\\x",
                            "a//b", "./a", "a/.", "a\tb", "a\nb", "a/b/", "x:y"})
        EXPECT_FALSE(platform::SplitConfinedName(bad)) << bad;
    // Both separators split the name, giving the parts in order.
    EXPECT_EQ(platform::SplitConfinedName("Data\\Two/two.dat"),
              (std::vector<std::string>{"Data", "Two", "two.dat"}));
    // Dots inside a part are allowed; only a part that is exactly ".." or "." is refused.
    EXPECT_EQ(platform::SplitConfinedName("..a/b.."), (std::vector<std::string>{"..a", "b.."}));
}
