// The room side end to end: the lobby client through the binder on the real system and
// login libraries, the test lobby and room servers on loopback, a player of the room
// server's own (injected) beside this one, and the fake game started for the match.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BinderTestSupport.h"
#include "ClintTestSupport.h"
#include "VRXClient2/include/VRXClint.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/RoomPeer.h"

namespace clinttest {
namespace {

namespace fs = std::filesystem;
namespace wire = peers::wire;
using namespace std::chrono_literals;

constexpr char kUserClientKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXUSERCLIENT";
constexpr char kGameKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\apexline.exe";
constexpr uint32_t kRaceServerComm = 5;

// Waits (bounded) until the condition holds, polling.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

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

std::vector<std::string> launchedDescriptors(const fs::path& report)
{
    std::vector<std::string> fds;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("fd=", 0) == 0)
            fds.push_back(line.substr(3));
    return fds;
}

class RoomEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        configureLibraries(VRXDLL_LIBRARY_PATH);
        // The lobby lists its one room lobby channel; the rest is the peer's own play.
        lobby.setCommandHandler([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
            if (message.opcode != 0x302)
                return false;
            std::vector<wire::Riff> riffs(2);
            riffs[0].name = "CTRL";
            riffs[1].name = "AX Race Server";
            riffs[1].commId = kRaceServerComm;
            lobby.sendRaw(connection, wire::message(0x401, wire::riffList(riffs)));
            return true;
        });
        ASSERT_TRUE(lobby.start());
        ASSERT_TRUE(lobby.startRoomServer());

        gameFolder = temp.path() / "Apexline";
        workFolder = temp.path() / "Apexline" / "run";
        fs::create_directories(workFolder);
        fs::copy_file(FAKE_LOBBY_GAME, gameFolder / "apexline");
        auto& registry = platform::Registry::instance();
        registry.setString(kUserClientKey, "LobbyExe_AX", "apexline.exe");
        registry.setString(kUserClientKey, "LobbyCmd_AX", "x");
        registry.setString(kGameKey, "", (gameFolder / "apexline").string());
        registry.setString(kGameKey, "Path", workFolder.string());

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
        ExitCommunicate();
        lobby.stop();
    }

    peers::RoomPeer& room() { return lobby.room(); }

    bindertest::TempFolder temp;
    fs::path gameFolder, workFolder;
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
    ASSERT_TRUE(eventually([&] { return fs::exists(gameFolder / "launched.txt"); }));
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

}  // namespace
}  // namespace clinttest
