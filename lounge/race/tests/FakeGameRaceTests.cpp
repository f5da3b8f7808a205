// A whole race against the fake game: the lounge starts it under the game's executable
// name, the poll follows it from the lobby to the finish through the game's memory, and
// the post-race step checks a synthetic replay, reports the result and logs it. The
// process lookups see only the processes started from this test's own folder, so tests
// that run at the same time never read each other's fake games.
#include "lounge/GameLauncher.h"
#include "lounge/MainState.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/PostRace.h"
#include "lounge/race/ProcessGameMemory.h"
#include "lounge/race/RacePoller.h"
#include "lounge/race/ResultRecord.h"
#include "lounge/race/tests/CatalogueBytes.h"
#include "lounge/race/tests/RaceMonitorFakes.h"
#include "lounge/race/tests/SyntheticReplay.h"
#include "platform/Process.h"
#include "tests/peers/game/FakeGameControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lounge;
using racetest::RecordingMonitorView;
using racetest::RecordingTimer;
using racetest::SyntheticReplay;

namespace {

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FakeGameRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("fake_game_race_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "install");
        m_root = fs::canonical(m_root);
        std::ofstream(m_root / "install" / "specfile.rdn", std::ios::binary)
            << racetest::specRecord("0xA0", "roadmdl", "roadphys", "roadsnd", "roadspec");
        std::ofstream(m_root / "install" / "parts.log", std::ios::binary)
            << racetest::partRecord("A0", "Roadster", "0101", "Sport exhaust");
        state.gameSelector = "AX";
        state.scanGame = "AX";
        state.installFolder = (m_root / "install").string() + "/";
        state.gameFolder = (m_root / "game").string() + "/";
        state.scanOk = true;
        state.loginName = "me_login";
    }
    void TearDown() override
    {
        for (int pid : m_started) {
            platform::terminateProcess(pid, true);
            platform::waitForExit(pid, 10000);
        }
        fs::remove_all(m_root);
    }

    // Processes of the name that run from this test's folder only.
    std::vector<platform::ProcessEntry> ours(std::string_view name) const
    {
        std::vector<platform::ProcessEntry> found;
        const std::string root = m_root.string();
        for (const auto& entry : platform::findProcessesByName(name))
            if (entry.path.string().rfind(root, 0) == 0)
                found.push_back(entry);
        return found;
    }
    GameLauncher::ProcessFinder finder()
    {
        return [this](std::string_view name) { return ours(name); };
    }

    void writeReplay(int secondsLater)
    {
        SyntheticReplay replay;
        replay.track("ring1").damage(1);
        for (int n = 0; n < 2; ++n)
            replay.car(n).driver(n == 0 ? "Me" : "Other").description("Roadster").code(0xA0).model("roadmdl")
                .physics("roadphys").spec("roadspec").sound("roadsnd").standard().part(0, 0x0101);
        const fs::path path = m_root / "game" / "Savedata" / "replay.rpl";
        replay.write(path);
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsLater));
    }

    fs::path m_root;
    std::vector<int> m_started;
    MainState state;
    RecordingTimer timer;
    RecordingMonitorView view;
};

}  // namespace

TEST_F(FakeGameRace, FromLobbyToALoggedAndReportedResult)
{
    peers::FakeGameControl game(m_root / "game", "apexline.exe", FAKE_GAME_PATH);
    const GameLauncher launcher(finder());
    state.createdRace = true;
    ASSERT_EQ(launcher.axstart(state, kDefaultCarSet).outcome, GameLauncher::Outcome::Started);
    m_started.push_back(state.gamePid);
    ASSERT_TRUE(game.waitReady());

    ProcessGameMemory memory(state, finder());
    EXPECT_EQ(memory.getprocesspid(state.gameFolder + "APEXLINE.EXE"), state.gamePid);
    PostRace postRace(state, view);
    RacePoller poller(state, memory, timer, view, [&postRace] { postRace.run(); });
    poller.FormActivate();

    ASSERT_TRUE(game.command("local Me"));
    ASSERT_TRUE(game.command("track 38"));
    ASSERT_TRUE(game.command("mode 9A"));
    poller.Timer1Timer();
    EXPECT_EQ(state.inGameName, "Me");
    EXPECT_EQ(state.raceStatus, "Lobby");

    ASSERT_TRUE(game.racing());
    poller.Timer1Timer();
    EXPECT_EQ(timer.interval, 6000);

    ASSERT_TRUE(game.command("slot 0 Other"));
    ASSERT_TRUE(game.command("time 0 4500"));
    ASSERT_TRUE(game.command("slot 1 Me"));
    ASSERT_TRUE(game.command("time 1 5000"));
    ASSERT_TRUE(game.command("laps 1 5"));
    writeReplay(30);
    ASSERT_TRUE(game.lobby());
    poller.Timer1Timer();

    ASSERT_EQ(view.sent.size(), 6u) << ::testing::PrintToString(view.sent);
    EXPECT_EQ(view.sent[0], "~A~Opening");
    EXPECT_EQ(view.sent[1], "~A~Lobby");
    EXPECT_EQ(view.sent[2], "~C~38 1");
    EXPECT_EQ(view.sent[3], "~A~Racing");
    EXPECT_EQ(view.sent[4], "~A~Lobby");
    const std::string& report = view.sent[5];
    ASSERT_EQ(report.rfind("~G~aa=Quiver&a=", 0), 0u) << report;
    auto value = [&report](const std::string& key) {
        const std::size_t at = report.find("&" + key + "=") + key.size() + 2;
        return passdec2(report.substr(at, report.find('&', at) - at));
    };
    EXPECT_EQ(value("a"), "me_login");
    EXPECT_EQ(value("b"), "5000");
    EXPECT_EQ(value("c"), "8");
    EXPECT_EQ(value("h"), "4");
    EXPECT_EQ(value("g"), "me_login");

    const auto records = parseResultsLog(fileBytes(m_root / "install" / "results.log"), 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, "1:18.12");
    EXPECT_EQ(records[0].laps, "5");
    EXPECT_EQ(records[0].track, "Meadow Ring");
    EXPECT_EQ(view.sounds, (std::vector<std::string>{"rdn", "pass"}));

    // The lobby again: nothing new is reported or logged.
    poller.Timer1Timer();
    EXPECT_EQ(view.sent.size(), 6u);
}

// The demo's stand-in game plays its scripted race by itself (no command FIFOs): the
// poll follows it from the lobby through the race to a reported and logged result.
TEST_F(FakeGameRace, ScriptedRaceOfTheDemoEndsInAReportedResult)
{
    fs::create_directories(m_root / "game");
    fs::copy_file(FAKE_GAME_PATH, m_root / "game" / "apexline.exe");
    // Steps long enough that even a slow poll (a sanitizer build) sees the race.
    ::setenv("FAKE_GAME_STEP_MS", "250", 1);
    const GameLauncher launcher(finder());
    state.selectedRaceHost = "Marta";  // joined a race of the demo lounge
    const GameLauncher::Result started = launcher.axstart(state, kDefaultCarSet);
    ::unsetenv("FAKE_GAME_STEP_MS");
    ASSERT_EQ(started.outcome, GameLauncher::Outcome::Started);
    m_started.push_back(state.gamePid);

    ProcessGameMemory memory(state, finder());
    PostRace postRace(state, view);
    RacePoller poller(state, memory, timer, view, [&postRace] { postRace.run(); });
    poller.FormActivate();
    auto reported = [this] {
        for (const std::string& message : view.sent)
            if (message.rfind("~G~", 0) == 0)
                return true;
        return false;
    };
    // Each poll looks at the game as it is now; the bound is far beyond the script's 20 steps.
    for (int tick = 0; tick < 3000 && !reported(); ++tick) {
        poller.Timer1Timer();
        ::usleep(10000);
    }
    ASSERT_TRUE(reported()) << ::testing::PrintToString(view.sent);
    EXPECT_EQ(state.inGameName, "Racer");
    const auto records = parseResultsLog(fileBytes(m_root / "install" / "results.log"), 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, "1:18.12");
    EXPECT_EQ(records[0].track, "Meadow Ring");
}

TEST_F(FakeGameRace, OnlyTheStartedGameIsRead)
{
    // A copy of the game that the lounge did not start.
    peers::FakeGameControl other(m_root / "other", "apexline.exe", FAKE_GAME_PATH);
    const auto otherPid = platform::startProgram(other.executable(), {}, other.folder());
    ASSERT_TRUE(otherPid.has_value());
    m_started.push_back(*otherPid);
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(other.command("local Intruder"));

    ProcessGameMemory memory(state, finder());
    uint8_t bytes[12] = {};
    EXPECT_EQ(memory.ReadProcessMem("X:\\Game\\APEXLINE.EXE", 0x60C890, 12, bytes), kGameNotReadable);
    EXPECT_EQ(memory.ReadProcessMem("X:\\Game\\APEXLINE.ICD", 0x60C890, 12, bytes), kNoGameProcess);
    state.gamePid = *otherPid;
    EXPECT_EQ(memory.ReadProcessMem("X:\\Game\\apexline.exe", 0x60C890, 12, bytes), kMemoryRead);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Intruder");
    EXPECT_EQ(memory.ReadProcessMem("X:\\Game\\apexline.exe", 0x10, 12, bytes), kMemoryReadFailed);
}

TEST_F(FakeGameRace, TheCdEditionReadsOnlyTheGameStartedAfterTheLaunch)
{
    state.cdEdition = true;
    // Started by the user before the race, with invented values.
    peers::FakeGameControl early(m_root / "early", "apexline.icd", FAKE_GAME_PATH);
    const auto earlyPid = platform::startProgram(early.executable(), {}, early.folder());
    ASSERT_TRUE(earlyPid.has_value());
    m_started.push_back(*earlyPid);
    ASSERT_TRUE(early.waitReady());
    ASSERT_TRUE(early.command("local Intruder"));
    // Start times count in clock ticks: let one pass, so the launch is plainly later.
    const auto earlyStart = platform::processStartTime(*earlyPid);
    ASSERT_TRUE(earlyStart.has_value());
    const long ticks = ::sysconf(_SC_CLK_TCK);
    for (int i = 0; i < 1000; ++i) {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        if (static_cast<uint64_t>(now.tv_sec) * ticks + static_cast<uint64_t>(now.tv_nsec) / (1000000000 / ticks) > *earlyStart)
            break;
        ::usleep(1000);
    }

    // The lounge starts the edition's starter, which leaves the game to run.
    peers::FakeGameControl game(m_root / "game", "apexline.exe", FAKE_GAME_PATH);
    const GameLauncher launcher(finder());
    ASSERT_EQ(launcher.axstart(state, kDefaultCarSet).outcome, GameLauncher::Outcome::Started);
    m_started.push_back(state.gamePid);
    ASSERT_TRUE(game.waitReady());
    peers::FakeGameControl later(m_root / "later", "apexline.icd", FAKE_GAME_PATH);
    const auto laterPid = platform::startProgram(later.executable(), {}, later.folder());
    ASSERT_TRUE(laterPid.has_value());
    m_started.push_back(*laterPid);
    ASSERT_TRUE(later.waitReady());
    ASSERT_TRUE(later.command("local Racer"));

    ProcessGameMemory memory(state, finder());
    uint8_t bytes[12] = {};
    ASSERT_EQ(memory.ReadProcessMem("X:\\Game\\APEXLINE.ICD", 0x60C890, 12, bytes), kMemoryRead);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Racer");
    EXPECT_EQ(state.cdGamePid, *laterPid);

    // Once it has ended, no other copy takes its place.
    platform::terminateProcess(*laterPid, true);
    platform::waitForExit(*laterPid, 10000);
    EXPECT_EQ(memory.ReadProcessMem("X:\\Game\\APEXLINE.ICD", 0x60C890, 12, bytes), kGameNotReadable);
}
