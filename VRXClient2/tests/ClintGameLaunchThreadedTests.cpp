// The game launch: the argument vector from the command text and from the single-play
// format, the settings that name the game, and real starts of the fake game.
#include "VRXClient2/GameLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/support/BinderTestSupport.h"
#include "ClintTestSupport.h"
#include "platform/Registry.h"
#include "platform/SystemMessageBox.h"

namespace fs = std::filesystem;
using vrxclient::GameLauncher;
using vrxclient::LaunchSide;
using Args = std::vector<std::string>;

namespace {

constexpr char kGameKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\apexline.exe";
constexpr char kUserClientKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXUSERCLIENT";

LaunchSide roomSide()
{
    LaunchSide side;
    side.serverWordA = 255;
    side.port = 7000;
    side.address = "10.0.0.2";
    side.userName = "ann";
    side.userId = 42;
    side.roomName = "Race 1";
    return side;
}

// Reads values as the library does: within the size, every "/" turned into "\".
std::optional<std::string> readSystemValue(std::string_view key, std::string_view name, std::size_t size)
{
    std::optional<std::string> text =
        platform::Registry::instance().getString("HKEY_LOCAL_MACHINE\\" + std::string(key), name);
    if (!text || text->size() >= size)
        return std::nullopt;
    std::replace(text->begin(), text->end(), '/', '\\');
    return text;
}

struct BuildRow {
    const char* text;
    int32_t readyCount;
    LaunchSide side;
    VRXSTATUS status;
    Args arguments;
};

LaunchSide with(std::string LaunchSide::*field, std::string value)
{
    LaunchSide side = roomSide();
    side.*field = std::move(value);
    return side;
}

}  // namespace

TEST(GameLaunch, CommandTextBecomesOneArgumentPerToken)
{
    const std::string longToken(200, 'k');
    const BuildRow rows[] = {
        {"-host $4 -port $3,-name $5", 2, roomSide(), VRX_OK, {"-host", "10.0.0.2", "-port", "7000", "-name", "ann"}},
        {"x$3y", 2, roomSide(), VRX_OK, {"x7000"}},
        {"$9", 2, roomSide(), VRX_OK, {"$9"}},
        {"", 2, roomSide(), VRX_OK, {}},
        {"$1 $2 $6 $", 3, roomSide(), VRX_OK, {"255", "3", "42", "$"}},
        {" a,,b\t\nc\r ", 2, roomSide(), VRX_OK, {"a", "b", "c"}},
        {longToken.c_str(), 2, roomSide(), VRX_OK, {std::string(127, 'k')}},
        {"-room $7", 2, roomSide(), VRX_OK, {"-room", "Race 1"}},
        {"-room=$7", 2, with(&LaunchSide::roomName, "-x"), VRX_OK, {"-room=-x"}},
        {"$5", 2, with(&LaunchSide::userName, "a;b $(c)"), VRX_OK, {"a;b $(c)"}},
        // Values other players or the servers chose, checked before use.
        {"-room $7", 2, with(&LaunchSide::roomName, "-exec"), VRX_PARAMETERS_INVALID, {}},
        {"-room $7", 2, with(&LaunchSide::roomName, "/etc"), VRX_PARAMETERS_INVALID, {}},
        {"-room $7", 2, with(&LaunchSide::roomName, "a\nb"), VRX_PARAMETERS_INVALID, {}},
        {"-room $7", 2, with(&LaunchSide::roomName, "caf\xE9"), VRX_PARAMETERS_INVALID, {}},
        {"-host $4", 2, with(&LaunchSide::address, "10.0.0.2 -x"), VRX_PARAMETERS_INVALID, {}},
        {"-host $4", 2, with(&LaunchSide::address, "10.0.0"), VRX_PARAMETERS_INVALID, {}},
        {"-host $4", 2, with(&LaunchSide::address, ""), VRX_PARAMETERS_INVALID, {}},
        {"-host $4", 2, with(&LaunchSide::address, "256.0.0.1"), VRX_PARAMETERS_INVALID, {}},
        {"-port $3", 2, with(&LaunchSide::address, "bad"), VRX_OK, {"-port", "7000"}},  // $4 unused
    };
    for (const BuildRow& row : rows) {
        SCOPED_TRACE(row.text);
        Args arguments;
        EXPECT_EQ(vrxclient::BuildGameCommandLine(arguments, row.text, row.readyCount, row.side), row.status);
        if (row.status == VRX_OK) {
            EXPECT_EQ(arguments, row.arguments);
        }
    }
}

TEST(GameLaunch, SinglePlayFormatTakesItsValuesInOrderAndNothingElse)
{
    LaunchSide scratch;
    scratch.address = "0.0.0.0";
    scratch.userName = "Test";
    LaunchSide blank = scratch;
    blank.userName = "Two %s%n Words";
    struct Row {
        const char* format;
        const LaunchSide& side;
        VRXSTATUS status;
        Args arguments;
    } rows[] = {
        {"%d %d %d %s %s", scratch, VRX_OK, {"0", "0", "0", "0.0.0.0", "Test"}},
        {"-w%x -z%i -p%5u -a%s", roomSide(), VRX_OK, {"-wff", "-z0", "-p 7000", "-a10.0.0.2"}},
        {"%03d%% %d-%u", roomSide(), VRX_OK, {"255%", "0-7000"}},
        {"%d %d %d %s -n%s", blank, VRX_OK, {"0", "0", "0", "0.0.0.0", "-nTwo %s%n Words"}},
        {"plain", scratch, VRX_OK, {"plain"}},
        {"", scratch, VRX_OK, {}},
        {"%s", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%d %d %d %d", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%d %d %d %s %s %s", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%d %d %d %s %d", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%n", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%1234d", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%-5d", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%ld", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"100%", scratch, VRX_REGISTRY_NOT_FOUND, {}},
        {"%d %d %d %s", with(&LaunchSide::address, "1.2.3.4;x"), VRX_PARAMETERS_INVALID, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        Args arguments;
        EXPECT_EQ(vrxclient::FormatSinglePlayArguments(arguments, row.format, row.side), row.status);
        if (row.status == VRX_OK) {
            EXPECT_EQ(arguments, row.arguments);
        }
    }
}

TEST(GameLaunch, GameCodeIsTwoLettersOrDigits)
{
    const std::pair<const char*, const char*> rows[] = {
        {"AX Race Server", "AX"}, {"AB", "AB"}, {"z9 room", "z9"}, {"A", nullptr},   {"", nullptr},
        {"A-", nullptr},          {"..", nullptr}, {"\xC4X", nullptr}, {"/A", nullptr},
    };
    for (const auto& [name, code] : rows) {
        SCOPED_TRACE(name);
        std::string found;
        EXPECT_EQ(vrxclient::GameCodeOfChannel(name, found), code ? VRX_OK : VRX_REGISTRY_NOT_FOUND);
        if (code) {
            EXPECT_EQ(found, code);
        }
    }
}

namespace {

// What one start of the fake game reported.
struct GameReport {
    pid_t pid = 0;
    std::string folder;
    Args argv;
    std::vector<int> descriptors;
};

std::vector<GameReport> readReports(const fs::path& file)
{
    std::vector<GameReport> reports;
    std::ifstream in(file);
    GameReport current;
    for (std::string line; std::getline(in, line);) {
        if (line == "end") {
            reports.push_back(current);
            current = {};
        } else if (line.rfind("pid=", 0) == 0) {
            current.pid = std::stoi(line.substr(4));
        } else if (line.rfind("cwd=", 0) == 0) {
            current.folder = line.substr(4);
        } else if (line.rfind("arg", 0) == 0) {
            current.argv.push_back(line.substr(line.find('=') + 1));
        } else if (line.rfind("fd=", 0) == 0) {
            current.descriptors.push_back(std::stoi(line.substr(3)));
        }
    }
    return reports;
}

// The fake game installed as "apexline.exe" for the game code AX, the game's status slots
// 2 and 3 as recorders, and the launcher holding the library for room games, as auto-launch
// makes it on the game's thread.
class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameFolder = temp.path() / "Game Folder";
        workFolder = temp.path() / "Work Folder";
        fs::create_directories(gameFolder);
        fs::create_directories(workFolder);
        game = gameFolder / "apexline";
        fs::copy_file(FAKE_LOBBY_GAME, game);
        auto& registry = platform::Registry::instance();
        registry.deleteKey(kUserClientKey);
        registry.deleteKey(kGameKey);
        registry.setString(kUserClientKey, "LobbyExe_AX", "apexline.exe");
        registry.setString(kUserClientKey, "LobbyCmd_AX", "unused");
        registry.setString(kUserClientKey, "LobbySng_AX", "%d %d %d %s %s");
        registry.setString(kGameKey, "", game.string());
        registry.setString(kGameKey, "Path", workFolder.string());
        launcher.HoldLibraryForLaunches();

        callbacks.gameState = [this](uint32_t userId, int32_t running) {
            std::lock_guard guard(lock);
            states.emplace_back(userId, running);
            changed.notify_all();
        };
        callbacks.commandText = [this](uint32_t, char* text, uint32_t size) {
            commandTextSize = size;
            if (rawCommandText.empty()) {
                std::snprintf(text, size, "%s", commandText.c_str());
            } else {
                std::memcpy(text, rawCommandText.data(), std::min<std::size_t>(size, rawCommandText.size()));
            }
        };
        callbacks.pumpAndIdle = [this] {
            ++pumps;
            return 0;
        };
        platform::setSystemMessageBoxHook([this](std::string_view text, std::string_view caption, uint32_t) {
            std::lock_guard guard(lock);
            boxes.emplace_back(std::string(caption) + ": " + std::string(text));
            return platform::kBoxAnswerOk;
        });
    }
    void TearDown() override
    {
        platform::setSystemMessageBoxHook(nullptr);
        std::ofstream(gameFolder / "release").put('\n');
    }

    std::vector<std::pair<uint32_t, int32_t>> statesNow()
    {
        std::lock_guard guard(lock);
        return states;
    }
    bool waitForStates(std::size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return states.size() >= count; });
    }
    std::vector<GameReport> reports() { return readReports(gameFolder / "launched.txt"); }

    bindertest::TempFolder temp;
    fs::path gameFolder, workFolder, game;
    GameLauncher launcher{readSystemValue};
    GameLauncher::GameCallbacks callbacks;
    std::string commandText;
    std::string rawCommandText;
    uint32_t commandTextSize = 0;
    int pumps = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, int32_t>> states;  // guarded by lock
    std::vector<std::string> boxes;                    // guarded by lock
};

using States = std::vector<std::pair<uint32_t, int32_t>>;

}  // namespace

// The room launch returns while the game runs; the game gets exactly the argument vector
// (a room name with a blank stays one argument), its folder and descriptors 0-2 only,
// although this process holds inheritable descriptors.
TEST_F(LaunchFixture, RoomGameRunsWithArgumentVectorFolderAndStandardDescriptorsOnly)
{
    const int inheritable = ::open(temp.path().c_str(), O_RDONLY);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(inheritable, 0);
    std::ofstream(gameFolder / "hold").put('\n');
    commandText = "-host $4 -port $3,-name $5 -room $7 -players $2";

    LaunchSide room = roomSide();
    room.address = "127.0.0.1";
    ASSERT_EQ(launcher.LaunchRoomGame(callbacks, "AX Race Server", room, 2), VRX_OK);
    EXPECT_EQ(commandTextSize, 512u);
    EXPECT_EQ(statesNow(), (States{{42, 1}}));
    EXPECT_EQ(launcher.runningGames(), 1u);

    std::ofstream(gameFolder / "release").put('\n');
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(statesNow(), (States{{42, 1}, {42, 0}}));
    const auto started = reports();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (Args{game.string(), "-host", "127.0.0.1", "-port", "7000", "-name", "ann", "-room",
                                     "Race 1", "-players", "2"}));
    EXPECT_EQ(fs::path(started[0].folder), workFolder);
    EXPECT_EQ(started[0].descriptors, (std::vector<int>{0, 1, 2}));
    ::close(inheritable);
    ::close(socket);
}

// The room game outlives its launcher (ExitCommunicate destroys the object that holds it),
// which does not wait for it; nobody hears of its end afterwards, yet it is collected when
// it ends: no zombie, and no watcher thread left.
TEST_F(LaunchFixture, RoomGameOutlivesItsLauncherAndIsCollectedWhenItEnds)
{
    using namespace std::chrono_literals;
    std::ofstream(gameFolder / "hold").put('\n');
    std::thread([] {}).join();  // a sanitizer may start a thread of its own with the first one
    const std::size_t threadsBefore = clinttest::threadCount();
    auto owner = std::make_unique<GameLauncher>(readSystemValue);
    owner->HoldLibraryForLaunches();
    ASSERT_EQ(owner->LaunchRoomGame(callbacks, "AX", roomSide(), 2), VRX_OK);
    ASSERT_TRUE(clinttest::eventually([&] { return reports().size() == 1; }));
    const pid_t pid = reports()[0].pid;
    ASSERT_GT(pid, 0);

    const auto start = std::chrono::steady_clock::now();
    owner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const char running = clinttest::processState(pid);
    EXPECT_TRUE(running == 'S' || running == 'R') << running;

    std::ofstream(gameFolder / "release").put('\n');
    EXPECT_TRUE(clinttest::eventually([&] { return clinttest::processState(pid) == 0; }))
        << "state " << clinttest::processState(pid);
    EXPECT_TRUE(clinttest::eventually([&] { return clinttest::threadCount() == threadsBefore; }));
    EXPECT_EQ(vrxclient::GameWatcher::Running(), 0u);
    EXPECT_EQ(statesNow(), (States{{42, 1}}));
}

// Stopping the watchers (the process's end) waits for no game.
TEST_F(LaunchFixture, StoppingAllWatchersWaitsForNoGame)
{
    using namespace std::chrono_literals;
    std::ofstream(gameFolder / "hold").put('\n');
    ASSERT_EQ(launcher.LaunchRoomGame(callbacks, "AX", roomSide(), 2), VRX_OK);
    ASSERT_TRUE(clinttest::eventually([&] { return reports().size() == 1; }));
    const pid_t pid = reports()[0].pid;
    EXPECT_EQ(vrxclient::GameWatcher::Running(), 1u);
    const auto start = std::chrono::steady_clock::now();
    vrxclient::GameWatcher::StopAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(vrxclient::GameWatcher::Running(), 0u);
    std::ofstream(gameFolder / "release").put('\n');
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);  // nobody else collected it
    EXPECT_EQ(statesNow(), (States{{42, 1}}));
}

// The game may write its command text without an ending zero: it is read within the size.
TEST_F(LaunchFixture, CommandTextWithoutZeroIsReadWithinItsSize)
{
    rawCommandText = std::string(600, 'a');
    ASSERT_EQ(launcher.LaunchRoomGame(callbacks, "AX", roomSide(), 1), VRX_OK);
    ASSERT_TRUE(waitForStates(2));
    const auto started = reports();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (Args{game.string(), std::string(127, 'a')}));
}

// Every launch that starts nothing still tells slot 2 "ended" after "starting".
TEST_F(LaunchFixture, LaunchFailuresStartNothingAndAlwaysTellTheEnd)
{
    auto& registry = platform::Registry::instance();
    struct Row {
        const char* what;
        std::function<void()> arrange;
        const char* channel;
        LaunchSide side;
        VRXSTATUS status;
    } rows[] = {
        {"no LobbyExe", [&] { registry.deleteValue(kUserClientKey, "LobbyExe_AX"); }, "AX", roomSide(),
         VRX_REGISTRY_NOT_FOUND},
        {"no LobbyCmd", [&] { registry.deleteValue(kUserClientKey, "LobbyCmd_AX"); }, "AX", roomSide(),
         VRX_REGISTRY_NOT_FOUND},
        {"no App Paths", [&] { registry.deleteKey(kGameKey); }, "AX", roomSide(), VRX_REGISTRY_NOT_FOUND},
        {"other game code", [] {}, "TZ Server", roomSide(), VRX_REGISTRY_NOT_FOUND},
        {"bad game code", [] {}, "A-", roomSide(), VRX_REGISTRY_NOT_FOUND},
        {"bad $4", [] {}, "AX", with(&LaunchSide::address, "10.0.0.2 --cheat"), VRX_PARAMETERS_INVALID},
        {"bad $7", [] {}, "AX", with(&LaunchSide::roomName, "--config=/tmp/x"), VRX_PARAMETERS_INVALID},
        {"auto-launch off", [&] { launcher.ReleaseLibraryForLaunches(); }, "AX", roomSide(), VRX_ACCESS_DENIED},
        {"missing program", [&] { registry.setString(kGameKey, "", (gameFolder / "gone").string()); }, "AX",
         roomSide(), VRX_GAME_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(temp.path() / "Game Folder");
        fs::remove_all(temp.path() / "Work Folder");
        SetUp();
        commandText = "-host $4 -room $7";
        row.arrange();
        {
            std::lock_guard guard(lock);
            states.clear();
            boxes.clear();
        }
        EXPECT_EQ(launcher.LaunchRoomGame(callbacks, row.channel, row.side, 2), row.status);
        EXPECT_EQ(statesNow(), (States{{42, 1}, {42, 0}}));
        EXPECT_EQ(boxes.size(), row.status == VRX_GAME_NOT_FOUND ? 1u : 0u);
        EXPECT_FALSE(fs::exists(gameFolder / "launched.txt"));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error During Launch: -host 10.0.0.2 -room Race 1");
}

// Single play waits for the game, pumping; an unstartable game is -12, not success.
TEST_F(LaunchFixture, SinglePlayWaitsForTheGameAndReportsAnUnstartableOne)
{
    // The game runs until the wait has pumped once (it could end before the first look).
    std::ofstream(gameFolder / "hold").put('\n');
    callbacks.pumpAndIdle = [this] {
        if (++pumps == 1)
            std::ofstream(gameFolder / "release").put('\n');
        return 0;
    };
    ASSERT_EQ(launcher.StartSinglePlayerGame(callbacks, "AX Race Server", 42), VRX_OK);
    EXPECT_EQ(commandTextSize, 256u);
    EXPECT_EQ(statesNow(), (States{{42, 1}, {42, 0}}));
    EXPECT_GE(pumps, 1);
    const auto started = reports();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (Args{game.string(), "0", "0", "0", "0.0.0.0", "Test"}));

    platform::Registry::instance().setString(kGameKey, "", (gameFolder / "gone").string());
    {
        std::lock_guard guard(lock);
        states.clear();
    }
    EXPECT_EQ(launcher.StartSinglePlayerGame(callbacks, "AX Race Server", 42), VRX_GAME_NOT_FOUND);
    EXPECT_EQ(statesNow(), (States{{42, 1}, {42, 0}}));

    platform::Registry::instance().deleteValue(kUserClientKey, "LobbySng_AX");
    EXPECT_EQ(launcher.StartSinglePlayerGame(callbacks, "AX Race Server", 42), VRX_REGISTRY_NOT_FOUND);
}

// A room in which nobody is ready starts the single-play format with the room's values.
TEST_F(LaunchFixture, RoomWithNobodyReadyUsesTheSinglePlayFormat)
{
    platform::Registry::instance().setString(kUserClientKey, "LobbySng_AX", "-p %d %d %d %s %s");
    ASSERT_EQ(launcher.LaunchRoomGame(callbacks, "AX", roomSide(), 0), VRX_OK);
    ASSERT_TRUE(waitForStates(2));
    const auto started = reports();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (Args{game.string(), "-p", "255", "0", "7000", "10.0.0.2", "ann"}));
}

namespace {

// Runs the unload probe (tests/programs/UnloadProbe.cpp) in a folder of its own, with the
// fake game installed as the "AX" game under a program name of this run's own, and
// expects it to end with 0 within the bound: a hang is the failure.
void expectUnloadProbeEnds(const char* mode, const std::string& lastArgument, bool gameHolds)
{
    using namespace std::chrono_literals;
    bindertest::TempFolder temp;
    const fs::path gameFolder = temp.path() / "Game Folder";
    fs::create_directories(gameFolder);
    const std::string name = "unloadgame" + std::to_string(::getpid()) + mode;
    const fs::path game = gameFolder / name;
    fs::copy_file(FAKE_LOBBY_GAME, game);
    if (gameHolds)
        std::ofstream(gameFolder / "hold").put('\n');
    const std::string gameKey =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name + ".exe";
    auto& registry = platform::Registry::instance();
    clinttest::configureLibraries(FAKE_VRXDLL_PATH);
    registry.setString(kUserClientKey, "LobbyExe_AX", name + ".exe");
    registry.setString(kUserClientKey, "LobbyCmd_AX", "unused");
    registry.setString(gameKey, "", game.string());
    registry.setString(gameKey, "Path", gameFolder.string());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, temp.path().c_str());
    std::vector<std::string> arguments = {UNLOAD_PROBE_PATH, VRXCLINT_LIBRARY_PATH, gameFolder.string(), mode,
                                          lastArgument};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t probe = 0;
    ASSERT_EQ(posix_spawn(&probe, UNLOAD_PROBE_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool ended = clinttest::eventually([&] { return ::waitpid(probe, &status, WNOHANG) == probe; }, 90s);
    if (!ended) {
        ::kill(probe, SIGKILL);
        ::waitpid(probe, &status, 0);
    }
    EXPECT_TRUE(ended) << "the unload hung";
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    registry.deleteKey(gameKey);
    registry.deleteValue(kUserClientKey, "LobbyExe_AX");
}

}  // namespace

// The library unloaded while a game watcher is inside the game's "ended" callback, and
// that callback waits for the unload to return or loads a library of its own once it has
// begun: the unload waits for no callback (it would wait under the loader's lock for a
// thread that needs it, or that waits for the unloading thread), no watcher runs the
// library's code once it is unmapped, and the game is still collected. Each case runs in
// a process of its own, where a hang is the failure.
TEST(GameUnload, UnloadingTheLibraryWaitsForNoCallbackAndKeepsItsCodeUntilTheWatcherLeftIt)
{
    for (const char* mode : {"waits", "loads"}) {
        SCOPED_TRACE(mode);
        expectUnloadProbeEnds(mode, LOADABLE_MODULE_PATH, true);
    }
}

// The library unloaded while the room callback, on the system library's delivery thread
// and under its lock, is starting an auto-launched game: the start must not wait for the
// loader's lock that the unload holds (its detach logs off the servers, which waits for that
// lock). Rounds alternate between the client's own start and a second start from the room
// server with no call of the game between; each launches its game, and auto-launch, still
// on, keeps the library loaded. The game's callback holds each start until the unload has
// returned or its detach has begun.
TEST(GameUnload, UnloadingTheLibraryWhileItsGameStartsEnds)
{
    expectUnloadProbeEnds("starts", "8", false);
}

// Two auto-launched games end one after the other after ExitCommunicate and the game's
// unload of the library: the first watcher, held on its way out once it has given up its
// share of the hold, still runs the library's code, so the library stays mapped while the
// second watcher ends, and goes once the first has left.
TEST(GameUnload, TheLibraryStaysWhileAnyWatcherRunsItsCodeAndGoesAfterTheLast)
{
    expectUnloadProbeEnds("ends", "-", true);
}
