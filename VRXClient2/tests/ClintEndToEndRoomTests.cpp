// The room side end to end: the lobby client through the binder on the real system and
// login libraries, the test lobby and room servers on loopback, a player of the room
// server's own (injected) beside this one, and the fake game started for the match.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/BinderTestSupport.h"
#include "ClintTestSupport.h"
#include "RaceServerSetup.h"
#include "VRXClient2/GameWatcher.h"
#include "VRXClient2/include/VRXClint.h"
#include "platform/Registry.h"
#include "platform/SystemMessageBox.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/RoomPeer.h"

extern char** environ;

namespace clinttest {
namespace {

namespace fs = std::filesystem;
namespace wire = peers::wire;
using namespace std::chrono_literals;

bool chatHas(const Game& game, const std::string& text)
{
    for (const ChatLine& line : game.chat())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> launchedArguments(const fs::path& report)
{
    std::vector<std::string> argv;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("arg", 0) == 0)
            argv.push_back(line.substr(line.find('=') + 1));
    return argv;
}

std::vector<pid_t> launchedPids(const fs::path& report)
{
    std::vector<pid_t> pids;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("pid=", 0) == 0)
            pids.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
    return pids;
}

// True once the fake game has written its whole report: the file is made empty as the
// report is opened, and the lines follow when it is closed.
bool launchedInFull(const fs::path& report)
{
    std::ifstream in(report);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last == "end";
}

std::vector<std::string> launchedDescriptors(const fs::path& report)
{
    std::vector<std::string> fds;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("fd=", 0) == 0)
            fds.push_back(line.substr(3));
    return fds;
}


// The example program as a player: commands in on its standard input, one event per line
// out (its --script form) into a file of its own folder, where its library log goes too.
class ExamplePlayer {
public:
    ExamplePlayer(const fs::path& folder, const std::string& name, uint16_t lobbyPort,
                  const std::string& commandText = "")
        : m_output(folder / (name + ".txt"))
    {
        fs::create_directories(folder);
        int input[2];
        if (::pipe(input) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string port = std::to_string(lobbyPort);
        std::vector<const char*> argv = {LOBBYCHAT_PATH, "--script"};
        if (!commandText.empty()) {
            argv.push_back("--command-text");
            argv.push_back(commandText.c_str());
        }
        for (const char* word : {"127.0.0.1", port.c_str(), name.c_str()})
            argv.push_back(word);
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, LOBBYCHAT_PATH, &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        m_input = input[1];
    }
    ~ExamplePlayer()
    {
        finish();
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }
    void send(const std::string& line)
    {
        const std::string bytes = line + "\n";
        EXPECT_EQ(::write(m_input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        std::ifstream in(m_output);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    // Waits until a line begins with these tab-separated fields.
    bool waitFor(const std::string& fields, std::chrono::milliseconds bound = 20s) const
    {
        return eventually(
            [&] {
                for (const std::string& line : lines())
                    if (line.rfind(fields, 0) == 0)
                        return true;
                return false;
            },
            bound);
    }
    // Sends a command and waits for its result line; the result code.
    std::string run(const std::string& command)
    {
        const std::size_t before = lines().size();
        send(command);
        const std::string verb = "result\t" + command.substr(0, command.find(' ')) + "\t";
        std::string result = "(none)";
        eventually([&] {
            const auto all = lines();
            for (std::size_t i = before; i < all.size(); ++i)
                if (all[i].rfind(verb, 0) == 0) {
                    result = all[i].substr(verb.size());
                    return true;
                }
            return false;
        });
        return result;
    }
    std::string all() const
    {
        std::string text;
        for (const std::string& line : lines())
            text += line + "\n";
        return text;
    }
    int finish()
    {
        if (m_input >= 0) {
            ::close(m_input);
            m_input = -1;
        }
        int status = -1;
        if (m_pid > 0 && eventually([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }))
            m_pid = 0;
        return status;
    }

private:
    fs::path m_output;
    pid_t m_pid = 0;
    int m_input = -1;
};

// The user id a player's lines give for it (its "room ... created" or join lines carry it
// in the lobby's answer): taken from the room server's record of logins.
uint32_t userIdOf(peers::RoomPeer& room, const std::string& name)
{
    for (const auto& connection : {0u, 1u, 2u}) {
        for (const auto& message : room.wire().received(connection)) {
            if (message.opcode != 0x100)
                continue;
            const wire::Login login = wire::readLogin(message.body);
            if (login.ok && login.userName == name)
                return login.userId;
        }
    }
    return 0;
}

class RoomEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        configureLibraries(VRXDLL_LIBRARY_PATH);
        ASSERT_TRUE(startLobbyWithRaceServer(lobby));
        gameFolder = temp.path() / "Apexline";
        ASSERT_TRUE(installFakeGame(gameFolder));

        ExitCommunicate();
        ASSERT_EQ(InitCommunicate(), 0);
        SetVerboseMode(0);  // the notices too
        game.registerAll();
    }
    void TearDown() override
    {
        if (HasFailure())
        {
            std::fprintf(stderr, "%s\n", logText().c_str());
            std::ifstream system("VRXDLL_Log.txt");
            std::stringstream text;
            text << system.rdbuf();
            std::fprintf(stderr, "%s\n", text.str().c_str());
        }
        std::ofstream(gameFolder / "release").put('\n');
        platform::setSystemMessageBoxHook(nullptr);
        ExitCommunicate();
        lobby.stop();
    }

    peers::RoomPeer& room() { return lobby.room(); }
    // ann, alone in the room "Race 1" that she created, is ready; one ready player is
    // enough for the room server's game server.
    void readyAloneInRace1()
    {
        room().setPlayersNeeded(1);
        ASSERT_EQ(ConnectToLobbyServer("ann", 11, "127.0.0.1", lobby.port(), nullptr, 0), 0);
        ASSERT_EQ(ConnectToRoomServer("AX Race Server", ""), 0);
        RoomDescription race{};
        std::strcpy(race.roomName, "Race 1");
        ASSERT_EQ(ChangeToCreatedRoom(&race), 0);
        ASSERT_EQ(RoomReadyPlayer(1), 0);
    }

    bindertest::TempFolder temp;
    fs::path gameFolder;
    peers::LobbyPeer lobby;
    Game game;
};

TEST_F(RoomEndToEnd, RoomsChatSlotsReadyGameStartAndKick)
{
    ASSERT_EQ(ConnectToLobbyServer("ann", 11, "127.0.0.1", lobby.port(), nullptr, 0), 0);
    ASSERT_EQ(ConnectToRoomServer("AX Race Server", ""), 0);

    // The first client on the room server gives it its "LOBBY" (channel flags 8) and,
    // lobby mode 2, stands in it without the game hearing of it.
    ASSERT_TRUE(room().hasRoom("LOBBY"));
    bool flagged = false;
    for (const auto& message : room().wire().received(0))
        if (message.opcode == 0x10D && message.body.size() == 8 && message.body.substr(4) == std::string("\0\0\0\x08", 4))
            flagged = true;
    EXPECT_TRUE(flagged);
    EXPECT_STREQ(GetCurrentRoomName(), "LOBBY");
    for (const RoomChannelCall& call : game.roomChannels())
        EXPECT_STRNE(call.record.entry.name, "LOBBY");

    // Create "Race 1": the game hears of it with code 3.
    RoomDescription race{};
    std::strcpy(race.roomName, "Race 1");
    std::strcpy(reinterpret_cast<char*>(race.channelData), "2|0|0|0|8|0:race");
    ASSERT_EQ(ChangeToCreatedRoom(&race), 0);
    EXPECT_STREQ(GetCurrentRoomName(), "Race 1");
    bool created = false;
    for (const RoomChannelCall& call : game.roomChannels())
        created = created || (call.change == VRXC_CREATED_ITEM && std::strcmp(call.record.entry.name, "Race 1") == 0);
    EXPECT_TRUE(created);

    // A player of the room server comes in and chats; this player chats back.
    const uint32_t bob = room().injectPlayer("bob", "Race 1");
    ASSERT_NE(bob, 0u);
    ASSERT_TRUE(eventually([&] { return chatHas(game, "User joined the room."); }));
    ASSERT_TRUE(room().injectChat(bob, "hi ann"));
    ASSERT_TRUE(eventually([&] { return chatHas(game, "hi ann"); }));
    ASSERT_EQ(SendChatToRoom("hello bob", 9), 0);
    ASSERT_TRUE(room().wire().waitForMessages(0, 0x89, 1, 10s));
    const auto chat = room().wire().received(0);
    const auto sent = std::find_if(chat.begin(), chat.end(), [](const auto& m) { return m.opcode == 0x89; });
    ASSERT_NE(sent, chat.end());
    EXPECT_EQ(sent->body.substr(8), "hello bob");

    // A slot: the game walks this player's node from the record's word.
    ASSERT_EQ(RoomRequestSlot(2, 0), 0);
    ASSERT_TRUE(eventually([&] {
        for (const RoomChannelCall& call : game.roomChannels())
            if (call.change == VRXC_UPDATE_ITEM && !call.slots.empty() && call.slots[0].userId == 11 &&
                call.slots[0].slot == 2)
                return true;
        return false;
    }));

    // Ready: this player (the master, who created the room), then bob.
    ASSERT_EQ(RoomReadyPlayer(1), 0);
    ASSERT_TRUE(room().injectReady(bob, true));
    ASSERT_TRUE(eventually([&] {
        for (const auto& [user, flags] : game.ready())
            if (user == bob && flags == 0x200)
                return true;
        return false;
    }));
    bool master = false;
    for (const auto& [user, flags] : game.ready())
        master = master || (user == 11 && flags == 0x300);
    EXPECT_TRUE(master);

    // The game server and the launch: the command text's values as an argument vector.
    std::ofstream(gameFolder / "hold").put('\n');
    game.commandText = "-host $4 -port $3,-name $5 -room $7 -players $2";
    ASSERT_EQ(StartGameServer(1), 0);
    ASSERT_TRUE(eventually([&] { return launchedInFull(gameFolder / "launched.txt"); }));
    ASSERT_TRUE(eventually([&] { return game.gameRunning().size() >= 1; }));
    EXPECT_EQ(game.gameRunning()[0], (std::pair<uint32_t, int32_t>{11, 1}));
    std::ofstream(gameFolder / "release").put('\n');
    ASSERT_TRUE(eventually([&] { return game.gameRunning().size() >= 2; }));
    EXPECT_EQ(game.gameRunning()[1], (std::pair<uint32_t, int32_t>{11, 0}));
    EXPECT_EQ(launchedArguments(gameFolder / "launched.txt"),
              (std::vector<std::string>{(gameFolder / "apexline").string(), "-host", "127.0.0.1", "-port", "7000",
                                        "-name", "ann", "-room", "Race 1", "-players", "2"}));
    EXPECT_EQ(launchedDescriptors(gameFolder / "launched.txt"), (std::vector<std::string>{"0", "1", "2"}));

    // Kick bob: he leaves the room and the server.
    ASSERT_EQ(KickUserOutOfRoom(bob), 0);
    ASSERT_TRUE(eventually([&] { return chatHas(game, "User left the room."); }));

    ASSERT_EQ(DisconnectFromRoomServer(), 0);
    EXPECT_EQ(SendChatToRoom("x", 1), VRX_NOT_CONNECTED);
    ASSERT_EQ(DisconnectFromLobbyServer(), 0);
}

// ExitCommunicate while the room's game runs returns without waiting for it; the game
// runs on, nobody hears of its end, and it is collected when it ends (no zombie, no
// watcher thread left).
TEST_F(RoomEndToEnd, GameStillRunningAtExitIsCollectedWhenItEnds)
{
    ASSERT_NO_FATAL_FAILURE(readyAloneInRace1());
    std::ofstream(gameFolder / "hold").put('\n');
    game.commandText = "-room $7";
    ASSERT_EQ(StartGameServer(1), 0);
    ASSERT_TRUE(eventually([&] { return launchedInFull(gameFolder / "launched.txt"); }));
    ASSERT_TRUE(eventually([&] { return game.gameRunning().size() >= 1; }));
    const std::vector<pid_t> pids = launchedPids(gameFolder / "launched.txt");
    ASSERT_EQ(pids.size(), 1u);
    const pid_t pid = pids.front();

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ExitCommunicate(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the game holds for up to a minute
    const char running = processState(pid);
    EXPECT_TRUE(running == 'S' || running == 'R') << running;

    std::ofstream(gameFolder / "release").put('\n');
    EXPECT_TRUE(eventually([&] { return processState(pid) == 0; })) << "state " << processState(pid);
    EXPECT_TRUE(eventually([&] { return vrxclient::GameWatcher::Running() == 0; }));
    EXPECT_EQ(game.gameRunning(), (std::vector<std::pair<uint32_t, int32_t>>{{11, 1}}));
}

// With auto-launch on, every start that the room server sends launches the game, whatever
// became of the launch before it and in whichever room: twice in a row with no call of the
// game between, after a launch refused for an unsafe game-server address (-59) and after one
// whose program is missing (-12), and in a room where the player has not readied. With
// auto-launch off, a start goes to the game's StartGame slot instead.
TEST_F(RoomEndToEnd, AutoLaunchLaunchesEveryStartWhileItIsOn)
{
    platform::setSystemMessageBoxHook([](std::string_view, std::string_view, uint32_t) { return platform::kBoxAnswerOk; });
    ASSERT_NO_FATAL_FAILURE(readyAloneInRace1());
    game.commandText = "-host $4 -room $7";

    const fs::path report = gameFolder / "launched.txt";
    const long ann = room().connectionOf(11);
    ASSERT_GE(ann, 0);
    const auto commIdOf = [&](const std::string& name) {
        for (const peers::RoomPeer::Room& listed : room().rooms())
            if (listed.name == name)
                return listed.commId;
        return 0u;
    };
    // The room server's own messages to this player, written here byte by byte.
    const auto fromServer = [&](uint16_t opcode, const std::string& body) {
        EXPECT_TRUE(room().wire().sendRaw(static_cast<std::size_t>(ann), wire::message(opcode, body)));
    };
    const auto startGame = [&](uint32_t commId) {
        wire::Writer body;
        body.u32(commId).u16(1);
        fromServer(0x108, body.body());
    };
    // Each start tells the game "starting" and then "ended", whatever became of it.
    std::size_t told = 0;
    const auto startTold = [&] {
        told += 2;
        if (!eventually([&] { return game.gameRunning().size() >= told; }))
            return false;
        const auto running = game.gameRunning();
        return running.size() == told && running[told - 2] == std::pair<uint32_t, int32_t>{11, 1} &&
               running[told - 1] == std::pair<uint32_t, int32_t>{11, 0};
    };

    ASSERT_EQ(StartGameServer(1), 0);
    ASSERT_TRUE(startTold());
    const uint32_t race1 = commIdOf("Race 1");
    startGame(race1);  // the server's next start, with no call of the game between
    ASSERT_TRUE(startTold());
    EXPECT_EQ(launchedPids(report).size(), 2u);

    fromServer(0x20D, wire::serverInfoRecord("Game Server", 1, "10.0.0.2 -x", 7000));
    startGame(race1);
    ASSERT_TRUE(startTold());
    EXPECT_EQ(launchedPids(report).size(), 2u);
    fromServer(0x20D, wire::serverInfoRecord("Game Server", 1, "127.0.0.1", 7000));
    startGame(race1);
    ASSERT_TRUE(startTold());
    EXPECT_EQ(launchedPids(report).size(), 3u);

    auto& registry = platform::Registry::instance();
    registry.setString(kGameKey, "", (gameFolder / "gone").string());
    startGame(race1);
    ASSERT_TRUE(startTold());
    EXPECT_EQ(launchedPids(report).size(), 3u);
    registry.setString(kGameKey, "", (gameFolder / "apexline").string());
    startGame(race1);
    ASSERT_TRUE(startTold());
    EXPECT_EQ(launchedPids(report).size(), 4u);

    // Nobody is ready in the new room: the single-play format takes the room's values.
    registry.setString(kUserClientKey, "LobbySng_AX", "-p %d %d %d %s %s");
    RoomDescription next{};
    std::strcpy(next.roomName, "Race 2");
    ASSERT_EQ(ChangeToCreatedRoom(&next), 0);
    startGame(commIdOf("Race 2"));
    ASSERT_TRUE(startTold());
    ASSERT_EQ(launchedPids(report).size(), 5u);
    const std::vector<std::string> arguments = launchedArguments(report);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 7, arguments.end()),
              (std::vector<std::string>{(gameFolder / "apexline").string(), "-p", "1", "0", "7000", "127.0.0.1",
                                        "ann"}));

    // Auto-launch off: the client's own start and the server's next go to the StartGame slot.
    ASSERT_EQ(RoomReadyPlayer(1), 0);
    const std::size_t notified = game.startGames().size();
    ASSERT_EQ(StartGameServer(0), 0);
    ASSERT_TRUE(eventually([&] { return game.startGames().size() == notified + 1; }));
    startGame(commIdOf("Race 2"));
    ASSERT_TRUE(eventually([&] { return game.startGames().size() == notified + 2; }));
    EXPECT_EQ(game.gameRunning().size(), told);
    for (const pid_t pid : launchedPids(report))
        EXPECT_TRUE(eventually([&] { return processState(pid) == 0; })) << "game " << pid << " not collected";
    EXPECT_EQ(launchedPids(report).size(), 5u);
}

// Two example players as child programs: rooms, chat, slots, ready, the game started
// with its argument vector while chat goes on, and a kick.
TEST_F(RoomEndToEnd, TwoExamplePlayers)
{
    // This process stays out: the players are the children.
    ExitCommunicate();
    ExamplePlayer ann(temp.path() / "ann", "ann", lobby.port(), "-host $4 -port $3,-name $5 -room $7 -players $2");
    ASSERT_TRUE(ann.started());
    ASSERT_TRUE(ann.waitFor("logged-in\tann")) << ann.all();
    ASSERT_EQ(ann.run("/room AX Race Server"), "0") << ann.all();
    ExamplePlayer bob(temp.path() / "bob", "bob", lobby.port());
    ASSERT_TRUE(bob.waitFor("logged-in\tbob")) << bob.all();
    ASSERT_EQ(bob.run("/room AX Race Server"), "0") << bob.all();
    const uint32_t annId = userIdOf(room(), "ann");
    const uint32_t bobId = userIdOf(room(), "bob");
    ASSERT_NE(annId, 0u);
    ASSERT_NE(bobId, 0u);

    // The first to reach the room server made its "LOBBY" with the flags 8; the second did
    // not.
    const auto lobbyFlags = [&](std::size_t connection) {
        for (const auto& message : room().wire().received(connection))
            if (message.opcode == 0x10D && message.body.size() == 8 &&
                message.body.substr(4) == std::string("\0\0\0\x08", 4))
                return true;
        return false;
    };
    EXPECT_TRUE(lobbyFlags(static_cast<std::size_t>(room().connectionOf(annId))));
    EXPECT_FALSE(lobbyFlags(static_cast<std::size_t>(room().connectionOf(bobId))));

    // ann creates "Race 1" (list slot 2 with code 3; bob hears of it with code 0), bob joins.
    ASSERT_EQ(ann.run("/create Race 1"), "0") << ann.all();
    EXPECT_TRUE(ann.waitFor("room\tcreated\tRace 1"));
    EXPECT_TRUE(bob.waitFor("room\tadd\tRace 1")) << bob.all();
    ASSERT_EQ(bob.run("/join Race 1"), "0") << bob.all();
    EXPECT_TRUE(ann.waitFor("chat\tRace 1\tbob\tUser joined the room."));

    // Chat to the room, to one user (no id bytes in front) and to both.
    ann.send("hello room");
    EXPECT_TRUE(bob.waitFor("chat\tRace 1\tann\thello room\t1")) << bob.all();
    ASSERT_EQ(bob.run("/tell ann psst"), "0");
    EXPECT_TRUE(ann.waitFor("chat\tRace 1\tbob\tpsst\t2")) << ann.all();
    ASSERT_EQ(bob.run("/tell ann,bob to both"), "0");
    EXPECT_TRUE(ann.waitFor("chat\tRace 1\tbob\tto both\t2"));
    EXPECT_TRUE(bob.waitFor("chat\tRace 1\tbob\tto both\t2"));

    // Slots: each sees the other's node. Bob asks once the server holds ann's, so the two
    // connections' requests reach it in this order.
    ASSERT_EQ(ann.run("/slot 1"), "0");
    EXPECT_TRUE(ann.waitFor("room\tupdate\tRace 1\t" + std::to_string(annId) + ":1\t")) << ann.all();
    ASSERT_EQ(bob.run("/slot 2"), "0");
    const std::string both = std::to_string(bobId) + ":2," + std::to_string(annId) + ":1";
    EXPECT_TRUE(ann.waitFor("room\tupdate\tRace 1\t" + both)) << ann.all();
    EXPECT_TRUE(bob.waitFor("room\tupdate\tRace 1\t" + both)) << bob.all();

    // Both ready; ann, who made the room, is its master.
    ASSERT_EQ(ann.run("/ready"), "0");
    ASSERT_EQ(bob.run("/ready"), "0");
    EXPECT_TRUE(bob.waitFor("ready\t" + std::to_string(annId) + "\t768"));
    EXPECT_TRUE(ann.waitFor("ready\t" + std::to_string(bobId) + "\t512"));

    // ann starts: the fake game runs with the argument vector; bob's chat reaches ann
    // meanwhile, bob gets the start record.
    std::ofstream(gameFolder / "hold").put('\n');
    ASSERT_EQ(ann.run("/start"), "0") << ann.all();
    ASSERT_TRUE(ann.waitFor("game\t" + std::to_string(annId) + "\t1")) << ann.all();
    EXPECT_TRUE(bob.waitFor("start\tRace 1\t")) << bob.all();
    bob.send("while you play");
    EXPECT_TRUE(ann.waitFor("chat\tRace 1\tbob\twhile you play"));
    EXPECT_TRUE(eventually([&] { return launchedInFull(gameFolder / "launched.txt"); }));
    EXPECT_EQ(launchedArguments(gameFolder / "launched.txt"),
              (std::vector<std::string>{(gameFolder / "apexline").string(), "-host", "127.0.0.1", "-port", "7000",
                                        "-name", "ann", "-room", "Race 1", "-players", "2"}));
    EXPECT_EQ(launchedDescriptors(gameFolder / "launched.txt"), (std::vector<std::string>{"0", "1", "2"}));
    std::ofstream(gameFolder / "release").put('\n');
    EXPECT_TRUE(ann.waitFor("game\t" + std::to_string(annId) + "\t0"));

    // ann kicks bob: bob hears it and can chat no more; ann sees him leave.
    ASSERT_EQ(ann.run("/kick bob"), "0");
    EXPECT_TRUE(bob.waitFor("status\t0\t2")) << bob.all();
    EXPECT_TRUE(bob.waitFor("chat\t")) << bob.all();
    bool notice = false;
    for (const std::string& line : bob.lines())
        notice = notice || line.find("You have been logged out of the Room") != std::string::npos;
    EXPECT_TRUE(notice) << bob.all();
    bob.send("anyone?");
    EXPECT_TRUE(bob.waitFor("result\tchat\t-6")) << bob.all();
    EXPECT_TRUE(ann.waitFor("chat\tRace 1\tbob\tUser left the room.")) << ann.all();

    EXPECT_EQ(bob.finish(), 0);
    EXPECT_EQ(ann.finish(), 0);
    EXPECT_TRUE(ann.waitFor("logged-off\tann"));
}

// The example's transcript for two players: the steps of a file, each an action and the
// --script lines that each player prints in answer (see the file's head).
struct TranscriptStep {
    std::string action;
    std::map<std::string, std::vector<std::string>> lines;     // by player
    std::map<std::string, std::vector<std::string>> mayLines;  // lines that may come once, by player
};

std::vector<TranscriptStep> readTranscript(const fs::path& file)
{
    std::vector<TranscriptStep> steps;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("> ", 0) == 0) {
            steps.push_back({line.substr(2), {}, {}});
        } else if (!steps.empty()) {
            const std::size_t tab = line.find('\t');
            const std::string name = line.substr(0, tab);
            const std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
            if (name.rfind("?", 0) == 0)
                steps.back().mayLines[name.substr(1)].push_back(text);
            else
                steps.back().lines[name].push_back(text);
        }
    }
    return steps;
}

// Whether `got` holds every line of `expected` and, besides, only lines of `may` (each at
// most as often as listed).
bool sameLines(std::vector<std::string> got, std::vector<std::string> expected, std::vector<std::string> may)
{
    for (const std::string& line : expected) {
        const auto found = std::find(got.begin(), got.end(), line);
        if (found == got.end())
            return false;
        got.erase(found);
    }
    for (const std::string& line : got) {
        const auto found = std::find(may.begin(), may.end(), line);
        if (found == may.end())
            return false;
        may.erase(found);
    }
    return true;
}

// A line with the players' user ids written as {name}.
std::string withIdNames(const std::string& line, const std::map<uint32_t, std::string>& ids)
{
    static const std::regex number("\\b[0-9]+\\b");
    std::string out;
    std::size_t at = 0;
    for (auto match = std::sregex_iterator(line.begin(), line.end(), number); match != std::sregex_iterator();
         ++match) {
        out += line.substr(at, static_cast<std::size_t>(match->position()) - at);
        const auto known = ids.find(static_cast<uint32_t>(std::strtoul(match->str().c_str(), nullptr, 10)));
        out += known != ids.end() ? "{" + known->second + "}" : match->str();
        at = static_cast<std::size_t>(match->position() + match->length());
    }
    return out + line.substr(at);
}

// Two example players through rooms, chat, private chat, slots, ready, the game's start on
// one side and the start record on the other, a kick and the end: every line each prints
// is the transcript's, step by step (within a step in any order, as the two processes and
// the library's threads interleave). With LOBBYCHAT_TRANSCRIPT_RECORD set to a file, the
// test writes the transcript it sees there instead of comparing (each step given 3 s).
TEST_F(RoomEndToEnd, TwoExamplePlayersTranscript)
{
    ExitCommunicate();
    const std::vector<TranscriptStep> steps = readTranscript(LOBBYCHAT_TRANSCRIPT);
    ASSERT_FALSE(steps.empty()) << LOBBYCHAT_TRANSCRIPT;
    const char* record = std::getenv("LOBBYCHAT_TRANSCRIPT_RECORD");
    std::ofstream recorded;
    if (record)
        recorded.open(record);

    std::map<std::string, std::unique_ptr<ExamplePlayer>> players;
    std::map<std::string, std::size_t> matched;  // each player's lines taken by earlier steps
    std::map<uint32_t, std::string> ids;
    const auto newLines = [&](const std::string& name) {
        std::vector<std::string> lines = players[name]->lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(matched[name]));
        for (const auto& player : {"ann", "bob"})
            if (const uint32_t id = userIdOf(room(), player))
                ids[id] = player;
        for (std::string& line : lines)
            line = withIdNames(line, ids);
        return lines;
    };
    for (const TranscriptStep& step : steps) {
        SCOPED_TRACE(step.action);
        const std::size_t blank = step.action.find(' ');
        const std::string verb = step.action.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : step.action.substr(blank + 1);
        if (verb == "start") {
            players[rest] = std::make_unique<ExamplePlayer>(temp.path() / rest, rest, lobby.port(),
                                                            rest == "ann" ? "-room $7 -players $2" : "");
            ASSERT_TRUE(players[rest]->started());
        } else if (verb == "end") {
            EXPECT_EQ(players[rest]->finish(), 0) << rest;  // it logs off and exits cleanly
        } else if (verb == "hold" || verb == "release") {
            std::ofstream(gameFolder / verb).put('\n');
        } else {
            ASSERT_TRUE(players.count(verb)) << step.action;
            players[verb]->send(rest);
        }

        if (record) {
            std::this_thread::sleep_for(3s);
            recorded << "> " << step.action << "\n";
            for (auto& [name, player] : players) {
                const auto lines = newLines(name);
                matched[name] += lines.size();
                for (const std::string& line : lines)
                    recorded << name << "\t" << line << "\n";
            }
            continue;
        }
        std::map<std::string, std::vector<std::string>> got;
        const auto linesOf = [](const auto& table, const std::string& name) {
            const auto found = table.find(name);
            return found == table.end() ? std::vector<std::string>{} : found->second;
        };
        const bool same = eventually([&] {
            bool all = true;
            for (auto& [name, player] : players) {
                got[name] = newLines(name);
                all = all && sameLines(got[name], linesOf(step.lines, name), linesOf(step.mayLines, name));
            }
            return all;
        });
        if (!same) {
            std::string expected, seen;
            for (const auto& [name, lines] : step.lines)
                for (const std::string& line : lines)
                    expected += name + "\t" + line + "\n";
            for (const auto& [name, lines] : step.mayLines)
                for (const std::string& line : lines)
                    expected += "?" + name + "\t" + line + "\n";
            for (const auto& [name, lines] : got)
                for (const std::string& line : lines)
                    seen += name + "\t" + line + "\n";
            FAIL() << "expected:\n" << expected << "got:\n" << seen;
        }
        for (const auto& [name, lines] : got)
            matched[name] += lines.size();
    }
}

}  // namespace
}  // namespace clinttest
