// Race mode entry, the manual start, game launch, keep-alive and the game-data
// watchers' reaction, with a recording main window and race window. The hosts file is
// in a temporary folder; the games are copies of the tests' fake program.
#include "lounge/HostsFile.h"
#include "lounge/MainState.h"
#include "lounge/RaceMode.h"
#include "lounge/RaceWindow.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/qt/ChildCollector.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;
using loungetest::slurp;

namespace {

constexpr uint32_t kBound = 20000;  // every wait for a fake program

// The state letter of /proc/<pid>/stat ("Z" for one that ended and was not waited for);
// empty when there is no such process.
std::string processState(platform::ProcessId pid)
{
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2, 1);
}

class RecordingView : public RaceModeView {
public:
    void write(const std::string& message) override { sent.push_back(message); }
    void systemLine(const std::string& text) override { lines.push_back(text); }
    void messageBox(const std::string& text) override { boxes.push_back(text); }
    void hideLounge() override { visible = false; }
    void showLounge() override { visible = true; }
    void setCreateAndJoinEnabled(bool on) override { createJoin = on; }

    std::vector<std::string> sent, lines, boxes;
    bool visible = true;
    bool createJoin = true;
};

class ScriptedRaceWindow : public RaceWindow {
public:
    void runModal() override
    {
        ++shown;
        if (whileShown)
            whileShown();
    }
    void joiner(const std::string& text) override { roster.push_back(text); }
    void stopPolling() override { ++stops; }

    std::function<void()> whileShown;
    int shown = 0;
    int stops = 0;
    std::vector<std::string> roster;
};

class RaceModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("racemode-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "etc");
        fs::create_directories(root / "Game Folder");
        hosts = root / "etc" / "hosts";
        std::ofstream(hosts) << kOriginal;
        state.hostsPath = hosts.string();
        ASSERT_NE(state.hostsPath, "/etc/hosts");
        state.gameFolder = (root / "Game Folder").string() + "/";
        state.loginName = "ann";
        state.gameSelector = "AX";
        platform::setClock(&clock);
    }
    void TearDown() override
    {
        platform::setClock(nullptr);
        for (platform::ProcessId pid : started) {
            platform::terminateProcess(pid, true);
            platform::waitForExit(pid, kBound);
        }
        fs::remove_all(root);
    }

    // Only the processes of this test's game folder count as running games, so tests
    // that run side by side do not see each other's fakes.
    GameLauncher launcher()
    {
        const fs::path folder = root / "Game Folder";
        return GameLauncher([folder](std::string_view name) {
            std::vector<platform::ProcessEntry> mine;
            for (platform::ProcessEntry& entry : platform::findProcessesByName(name))
                if (entry.path.string().rfind(folder.string(), 0) == 0)
                    mine.push_back(entry);
            return mine;
        });
    }

    fs::path fakeGame(const std::string& relative)
    {
        const fs::path target = root / "Game Folder" / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(FAKE_PROGRAM_PATH, target, fs::copy_options::overwrite_existing);
        return target;
    }

    // The fake program writes its log as it starts; a test that ends it early waits
    // for the log first (bounded).
    bool waitForLog() const
    {
        for (int i = 0; i < 2000; ++i) {
            const std::vector<std::string> lines = logLines();
            if (!lines.empty() && lines.back() == "end")
                return true;
            ::usleep(10000);
        }
        return false;
    }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    static constexpr const char* kOriginal = "127.0.0.1 localhost\n10.9.9.9 fileserver\n";
    fs::path root, hosts;
    fs::path log;
    MainState state;
    RecordingView view;
    ScriptedRaceWindow raceWindow;
    platform::FakeClock clock;
    std::vector<platform::ProcessId> started;
};

// "~K~" with A, again with B, then Logout: the edge sequence of the redirect, with the
// lounge hidden only while the race window runs and "~X~" once per race.
TEST_F(RaceModeTest, RedirectEntriesThenRestore)
{
    RaceMode mode(state, view, raceWindow, launcher());
    bool hiddenWhileShown = false;
    raceWindow.whileShown = [&] { hiddenWhileShown = !view.visible && mode.racing(); };

    mode.ipsetup("10.0.0.1\xAC" "carset");
    EXPECT_EQ(slurp(hosts), std::string(kOriginal) + "#raceden setup\n10.0.0.1 raceden\n");
    EXPECT_EQ(raceWindow.shown, 1);
    EXPECT_TRUE(hiddenWhileShown);
    EXPECT_TRUE(view.visible);
    EXPECT_FALSE(mode.racing());
    EXPECT_EQ(view.sent, std::vector<std::string>{"~X~"});

    mode.ipsetup("10.0.0.2");  // no 0xAC: the whole payload
    EXPECT_EQ(slurp(hosts), std::string(kOriginal) + "#raceden setup\n10.0.0.2 raceden\n");
    EXPECT_EQ(slurp(root / "etc" / "hosts.rdn"), kOriginal);

    mode.restoreHosts();
    EXPECT_EQ(slurp(hosts), kOriginal);
    EXPECT_FALSE(fs::exists(root / "etc" / "hosts.rdn"));
    EXPECT_EQ(raceWindow.shown, 2);
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~X~", "~X~"}));
}

// Hostile or broken addresses change nothing and enter no race mode.
TEST_F(RaceModeTest, RefusedAddressesChangeNothing)
{
    RaceMode mode(state, view, raceWindow, launcher());
    for (const char* payload : {"1.2.3.4\n6.6.6.6 bank.example\xAC" "x", "raceden\xAC" "x", "\xAC", "1.2.3.4 \xAC"}) {
        mode.ipsetup(payload);
        mode.goClicked(std::string(payload).substr(0, std::string(payload).find('\xAC')));
    }
    EXPECT_EQ(slurp(hosts), kOriginal);
    EXPECT_FALSE(fs::exists(root / "etc" / "hosts.rdn"));
    EXPECT_EQ(raceWindow.shown, 0);
    EXPECT_TRUE(view.sent.empty());
    ASSERT_EQ(view.lines.size(), 7u);  // the empty GO box is ignored without a line
    EXPECT_EQ(view.lines[0].rfind(kBadHostAddressLine, 0), 0u);
}

// A hosts file that cannot be read stops "~K~" before race mode, with the reason shown.
TEST_F(RaceModeTest, UnwritableHostsFileEntersNoRaceMode)
{
    fs::remove(hosts);
    fs::create_directories(hosts);  // a folder where the file should be
    RaceMode mode(state, view, raceWindow, launcher());
    EXPECT_NO_THROW(mode.ipsetup("10.0.0.1"));
    EXPECT_EQ(raceWindow.shown, 0);
    EXPECT_TRUE(view.visible);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].rfind(kRedirectFailedLine, 0), 0u);
}

// "~D~" and "Suspend" enter race mode without touching the hosts file.
TEST_F(RaceModeTest, HostAndSuspendEnterWithoutRedirect)
{
    RaceMode mode(state, view, raceWindow, launcher());
    state.raceStarted = true;
    mode.hostRace();
    EXPECT_FALSE(state.raceStarted);
    mode.suspend();
    EXPECT_EQ(raceWindow.shown, 2);
    EXPECT_EQ(slurp(hosts), kOriginal);
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~X~", "~X~"}));
}

// "~O~" + name every 300 s on the platform clock while racing, never before or after.
TEST_F(RaceModeTest, KeepAliveEvery300SecondsWhileRacingOnly)
{
    RaceMode mode(state, view, raceWindow, launcher());
    clock.advance(1000000);
    mode.Timer2Timer();
    EXPECT_TRUE(view.sent.empty());

    raceWindow.whileShown = [&] {
        for (int second = 1; second <= 1000; ++second) {
            clock.advance(1000);
            mode.Timer2Timer();
        }
    };
    mode.hostRace();
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~O~ann", "~O~ann", "~O~ann", "~X~"}));

    clock.advance(600000);
    mode.Timer2Timer();
    EXPECT_EQ(view.sent.size(), 4u);
    EXPECT_FALSE(mode.keepAlive().running());
}

// A race window that fails still brings the lounge back.
TEST_F(RaceModeTest, LoungeReturnsWhenTheRaceWindowFails)
{
    RaceMode mode(state, view, raceWindow, launcher());
    raceWindow.whileShown = [] { throw std::runtime_error("race window"); };
    EXPECT_THROW(mode.hostRace(), std::runtime_error);
    EXPECT_TRUE(view.visible);
    EXPECT_FALSE(mode.racing());
    EXPECT_EQ(view.sent, std::vector<std::string>{"~X~"});
}

TEST_F(RaceModeTest, WatcherClearsScanOkAndCreateJoin)
{
    RaceMode mode(state, view, raceWindow, launcher());
    state.scanOk = true;
    mode.gameDataChanged(kGameDataArea);
    EXPECT_FALSE(state.scanOk);
    EXPECT_FALSE(view.createJoin);
    EXPECT_EQ(state.changedArea, "GameData");
}

// The fake apexline.exe starts in the game folder without arguments, its pid is kept,
// and a second start while it runs starts nothing.
TEST_F(RaceModeTest, GameTwoStartsOnceFromTheGameFolder)
{
    const fs::path game = fakeGame("apexline.exe");
    log = root / "log.txt";
    ::setenv("FAKE_PROGRAM_LOG", log.c_str(), 1);
    ::setenv("FAKE_PROGRAM_STAY", "1", 1);
    RaceMode mode(state, view, raceWindow, launcher());

    const auto result = mode.axstart("anything");
    ASSERT_EQ(result.outcome, GameLauncher::Outcome::Started) << result.error;
    started.push_back(state.gamePid);
    EXPECT_TRUE(state.raceStarted);
    EXPECT_TRUE(platform::isRunning(state.gamePid));

    view.lines.clear();
    EXPECT_EQ(mode.axstart("anything").outcome, GameLauncher::Outcome::AlreadyRunning);
    EXPECT_TRUE(view.boxes.empty());
    // The lounge says why no game starts: the race goes on in the one that runs.
    EXPECT_EQ(view.lines, std::vector<std::string>{kGameStillRunningLine});

    ::unsetenv("FAKE_PROGRAM_STAY");
    ASSERT_TRUE(waitForLog());
    platform::terminateProcess(state.gamePid);
    ASSERT_TRUE(platform::waitForExit(state.gamePid, kBound));
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "cwd=" + (root / "Game Folder").string());
    EXPECT_EQ(lines[1], "arg0=" + game.string());
    EXPECT_EQ(lines[2], "end");  // no arguments
    EXPECT_EQ(lines.size(), 3u);  // started once
    ::unsetenv("FAKE_PROGRAM_LOG");
}

// A game that ended at once is collected as it is handed over: its start time, by which
// the CD edition's own game is found among the processes started since, was read before.
TEST_F(RaceModeTest, AGameCollectedAtItsHandoverKeepsItsStartTime)
{
    fakeGame("apexline.exe");
    ::setenv("FAKE_PROGRAM_EXIT", "3", 1);
    std::optional<int> collected;
    const GameLauncher launcher([](std::string_view) { return std::vector<platform::ProcessEntry>{}; },
                                [&collected](platform::ProcessId pid) { collected = platform::waitForExit(pid, kBound); });
    const auto result = launcher.axstart(state, "default");
    ::unsetenv("FAKE_PROGRAM_EXIT");
    ASSERT_EQ(result.outcome, GameLauncher::Outcome::Started) << result.error;
    EXPECT_EQ(collected, 3);
    EXPECT_NE(state.gameStartTime, 0u);
}

// Game 2 already running from outside the lounge: the box, the race window stops,
// nothing is started.
TEST_F(RaceModeTest, GameTwoRunningFromElsewhereBlocksTheStart)
{
    const fs::path game = fakeGame("apexline.exe");
    ::setenv("FAKE_PROGRAM_STAY", "1", 1);
    const auto outside = platform::startProgram(game, {}, {});
    ::unsetenv("FAKE_PROGRAM_STAY");
    ASSERT_TRUE(outside);
    started.push_back(*outside);

    RaceMode mode(state, view, raceWindow, launcher());
    state.createdRace = true;
    state.raceStatus = "Lobby";
    EXPECT_EQ(mode.axstart("default").outcome, GameLauncher::Outcome::OtherCopyRunning);
    EXPECT_EQ(view.boxes, std::vector<std::string>{kOtherCopyMessage});
    EXPECT_EQ(raceWindow.stops, 1);
    EXPECT_FALSE(state.createdRace);
    EXPECT_TRUE(state.raceStatus.empty());
    EXPECT_EQ(state.gamePid, 0);
    EXPECT_FALSE(state.raceStarted);
}

// Game 1's mixer gets its three arguments separately; a car set with other characters
// starts nothing; without the mixer the game starts.
TEST_F(RaceModeTest, MixerArgumentsAndCarSetCheck)
{
    fakeGame("VTR TZ Mixer/Mixer.exe");
    const fs::path game1 = fakeGame("ostreline.exe");
    log = root / "log.txt";
    ::setenv("FAKE_PROGRAM_LOG", log.c_str(), 1);
    state.gameSelector = "TZ";
    state.mixerPresent = true;
    RaceMode mode(state, view, raceWindow, launcher());

    struct Case {
        const char* carSet;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"default", {"load:default", "cars:original", "start"}},
        {"Ep_Set-2.1", {"load:Ep_Set-2.1", "cars:ep", "start"}},
    };
    for (const Case& c : cases) {
        fs::remove(log);
        state.gamePid = 0;
        const auto result = mode.axstart(c.carSet);
        ASSERT_EQ(result.outcome, GameLauncher::Outcome::Started) << result.error;
        ASSERT_TRUE(platform::waitForExit(state.gamePid, kBound));
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "cwd=" + (root / "Game Folder").string());
        EXPECT_EQ(lines[1], "arg0=" + (root / "Game Folder" / "VTR TZ Mixer" / "Mixer.exe").string());
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(lines[2 + i], "arg" + std::to_string(i + 1) + "=" + c.args[i]);
    }
    for (const char* bad : {"x start", "a;b", "../x", "", "set\ncars:ep"}) {
        fs::remove(log);
        EXPECT_EQ(mode.axstart(bad).outcome, GameLauncher::Outcome::BadCarSet) << bad;
        EXPECT_FALSE(fs::exists(log));
    }
    EXPECT_EQ(view.lines.back(), kBadCarSetLine);

    state.mixerPresent = false;
    state.gamePid = 0;
    ASSERT_EQ(mode.axstart("ignored").outcome, GameLauncher::Outcome::Started);
    ASSERT_TRUE(platform::waitForExit(state.gamePid, kBound));
    EXPECT_EQ(logLines()[1], "arg0=" + game1.string());
    ::unsetenv("FAKE_PROGRAM_LOG");

    state.gameSelector = "XX";
    EXPECT_EQ(mode.axstart("default").outcome, GameLauncher::Outcome::NoGame);
}

// A hosts file that cannot be replaced (as under a bind mount): GO and "~K~" say why,
// leave no backup, send nothing and enter no race mode; the restore of a later Exit
// never throws. The replacement's temporary name is taken by a folder, which fails the
// write even for a privileged user.
TEST_F(RaceModeTest, UnwritableHostsFileLeavesNoBackupAndNeverBlocksExit)
{
    fs::create_directories(root / "etc" / "hosts.tmp" / "taken");
    RaceMode mode(state, view, raceWindow, launcher());
    mode.goClicked("10.0.0.7");
    mode.ipsetup("10.0.0.8\xAC" "0");
    EXPECT_EQ(slurp(hosts), kOriginal);
    EXPECT_FALSE(fs::exists(root / "etc" / "hosts.rdn"));
    EXPECT_TRUE(view.sent.empty());
    EXPECT_EQ(raceWindow.shown, 0);
    ASSERT_EQ(view.lines.size(), 2u);
    for (const std::string& line : view.lines)
        EXPECT_EQ(line.rfind(kRedirectFailedLine, 0), 0u) << line;

    // A backup left by an earlier run: equal to the hosts file, it is just removed.
    std::ofstream(root / "etc" / "hosts.rdn", std::ios::binary) << kOriginal;
    EXPECT_NO_THROW(mode.restoreHosts());
    EXPECT_FALSE(fs::exists(root / "etc" / "hosts.rdn"));
    EXPECT_EQ(view.lines.size(), 2u);

    // One that differs cannot be put back: the line says so, and nothing throws.
    std::ofstream(root / "etc" / "hosts.rdn", std::ios::binary) << "127.0.0.1 other\n";
    EXPECT_NO_THROW(mode.restoreHosts());
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[2].rfind(kRestoreFailedLine, 0), 0u);
    EXPECT_EQ(slurp(hosts), kOriginal);
}

// GO: nothing while empty; else redirect, "~9~", then the default car set; the
// lounge stays visible. A missing game is reported, not taken for a start.
TEST_F(RaceModeTest, GoRedirectsSendsAndStarts)
{
    RaceMode mode(state, view, raceWindow, launcher());
    mode.goClicked("");
    EXPECT_TRUE(view.sent.empty());
    mode.goClicked("10.0.0.7");
    EXPECT_EQ(slurp(hosts), std::string(kOriginal) + "#raceden setup\n10.0.0.7 raceden\n");
    EXPECT_EQ(view.sent, std::vector<std::string>{"~9~"});
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(raceWindow.shown, 0);
    ASSERT_EQ(view.lines.size(), 1u);  // no apexline.exe in the game folder
    EXPECT_EQ(view.lines[0].rfind(kStartFailedLine, 0), 0u);
}

// The earlier build's race mode: the race host window's close sends "~X~" twice; "~K~"
// redirects and starts the chosen game (here the mixer with the race's car set) from
// the lounge, which stays visible; a second start while that game runs is refused.
TEST_F(RaceModeTest, EarlierProfileTwoBackMessagesAndRedirectStartsTheGame)
{
    const fs::path mixer = fakeGame("VTR TZ Mixer/Mixer.exe");
    log = root / "log.txt";
    ::setenv("FAKE_PROGRAM_LOG", log.c_str(), 1);
    ::setenv("FAKE_PROGRAM_STAY", "1", 1);
    state.gameSelector = "TZ";
    state.mixerPresent = true;
    state.gameFolder = (root / "Game Folder").string();  // no separator at the end
    RaceModeProfile profile;
    profile.backInLoungeMessages = 2;
    profile.redirectEntersRaceMode = false;
    profile.gameExe = [] { return std::string("C:\\no such game.exe"); };
    RaceMode mode(state, view, raceWindow, launcher(), profile);

    mode.hostRace();
    EXPECT_EQ(raceWindow.shown, 1);
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~X~", "~X~"}));
    view.sent.clear();

    mode.ipsetup("10.0.0.9" + std::string(1, '\xAC') + "Ep_Set");
    EXPECT_EQ(slurp(hosts), std::string(kOriginal) + "#raceden setup\n10.0.0.9 raceden\n");
    EXPECT_EQ(raceWindow.shown, 1);  // no race window on the joining side
    EXPECT_TRUE(view.visible);
    ASSERT_GT(state.gamePid, 0);
    started.push_back(state.gamePid);
    EXPECT_TRUE(state.raceStarted);
    const platform::ProcessId first = state.gamePid;
    EXPECT_EQ(mode.axstart("default").outcome, GameLauncher::Outcome::AlreadyRunning);
    EXPECT_EQ(state.gamePid, first);
    ::unsetenv("FAKE_PROGRAM_STAY");

    ASSERT_TRUE(waitForLog());
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "arg0=" + mixer.string());
    EXPECT_EQ(lines[2], "arg1=load:Ep_Set");
    EXPECT_EQ(lines[3], "arg2=cars:ep");
    EXPECT_EQ(lines[4], "arg3=start");
    ::unsetenv("FAKE_PROGRAM_LOG");
    EXPECT_TRUE(view.sent.empty());
}

// The earlier build starts the executable chosen in Options, whatever its name, and
// counts every attempt as a started race.
TEST_F(RaceModeTest, EarlierProfileStartsTheChosenExecutable)
{
    const fs::path game = fakeGame("Bin/AX Game.exe");
    log = root / "log.txt";
    ::setenv("FAKE_PROGRAM_LOG", log.c_str(), 1);
    RaceModeProfile profile;
    profile.gameExe = [game] { return game.string(); };
    RaceMode mode(state, view, raceWindow, launcher(), profile);
    ASSERT_EQ(mode.axstart("default").outcome, GameLauncher::Outcome::Started);
    ASSERT_TRUE(platform::waitForExit(state.gamePid, kBound));
    EXPECT_EQ(logLines()[1], "arg0=" + game.string());
    ::unsetenv("FAKE_PROGRAM_LOG");
    profile.gameExe = [] { return std::string(); };
    RaceMode none(state, view, raceWindow, launcher(), profile);
    state.raceStarted = false;
    EXPECT_EQ(none.axstart("default").outcome, GameLauncher::Outcome::NoGame);
    // Every attempt counts as a started race there, also one that starts nothing.
    EXPECT_TRUE(state.raceStarted);
    state.mixerPresent = true;
    state.raceStarted = false;
    EXPECT_EQ(none.axstart("a;b").outcome, GameLauncher::Outcome::BadCarSet);
    EXPECT_TRUE(state.raceStarted);
}

// A game that ends is waited for on the application's event loop as it ends: it does
// not stay behind as an ended, unreaped process until the next start, and its exit code
// stays known. Both clients start their games through the same launch; this is the
// earlier build's, which takes an executable named for this run alone.
TEST_F(RaceModeTest, EndedGameIsCollectedOnTheEventLoop)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "lounge_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    const fs::path game = fakeGame("game-" + std::to_string(::getpid()) + ".exe");
    RaceModeProfile profile;
    profile.gameExe = [game] { return game.string(); };
    RaceMode mode(state, view, raceWindow, launcher(), profile);
    platform::ChildCollector* collector = platform::ChildCollector::ofApplication();
    ASSERT_NE(collector, nullptr);
    QEventLoop loop;
    bool collected = false;
    QObject::connect(collector, &platform::ChildCollector::collected, &loop, [&](platform::ProcessId pid) {
        if (pid == state.gamePid) {
            collected = true;
            loop.quit();
        }
    });
    QTimer::singleShot(static_cast<int>(kBound), &loop, &QEventLoop::quit);

    ::setenv("FAKE_PROGRAM_EXIT", "3", 1);  // the game ends by itself at once
    ASSERT_EQ(mode.axstart("default").outcome, GameLauncher::Outcome::Started);
    ::unsetenv("FAKE_PROGRAM_EXIT");
    const platform::ProcessId pid = state.gamePid;
    if (!collected)
        loop.exec();
    EXPECT_TRUE(collected);
    EXPECT_NE(processState(pid), "Z");
    EXPECT_FALSE(platform::isRunning(pid));
    EXPECT_EQ(platform::waitForExit(pid, kBound), 3);
}

}  // namespace
