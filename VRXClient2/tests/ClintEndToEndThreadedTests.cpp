// The lobby client over the real system and login libraries, bound through the binder,
// against the lobby test peer on 127.0.0.1; and the example program as a child.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ClintTestSupport.h"
#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/VRXCommunicate.h"
#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/LobbyPeer.h"

// Passed to posix_spawn below so the example program runs with the same environment as the test.
extern char** environ;

namespace clinttest {
namespace {

using namespace std::chrono_literals;

// The peer sends these four channels as its list. Only Alpha and Beta reach the game.
// FindLobbyCommID("Beta") gives 3, so the second field is the comm id.
const std::vector<peers::lobby::Channel> kChannels = {
    {"CTRL", 0, 33, "", 0, ""}, {"LOBBY", 1, 33, "", 0, ""}, {"Alpha", 2, 33, "", 0, "a"}, {"Beta", 3, 33, "", 0, "b"}};

class EndToEnd : public ::testing::Test {
protected:
    // Order matters. The hook is set before the peer starts, so the client's first 0x302 request
    // is already answered. The libraries are configured before InitCommunicate loads them. The
    // game's callbacks are registered before any event can arrive.
    void SetUp() override
    {
        // Every 0x302 message gets the channel list back on the same connection it came from.
        peer.setMessageHook([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
            if (message.opcode == 0x302)
                peer.sendRaw(connection, peers::lobby::riffList(kChannels));
        });
        ASSERT_TRUE(peer.start());
        configureLibraries(VRXDLL_LIBRARY_PATH);
        ASSERT_EQ(InitCommunicate(), 0);
        game.registerAll();
        SetVerboseMode(0);
    }
    void TearDown() override
    {
        // The client shuts down before the peer stops, so the peer is still there while the client
        // closes its connection.
        ExitCommunicate();
        peer.stop();
    }
    // A level of -100 means any level. Otherwise the line must match user, text and level.
    bool chatHas(const std::string& user, const std::string& text, int32_t level = -100)
    {
        for (const ChatLine& line : game.chat())
            if (line.user == user && line.text == text && (level == -100 || line.level == level))
                return true;
        return false;
    }

    peers::LobbyPeer peer;
    Game game;
};

TEST_F(EndToEnd, LoginChannelsUsersAndChatBothWays)
{
    // Logs in as ann with 7, the id that oneUserChat targets below. On failure the library log is
    // printed with the message.
    ASSERT_EQ(ConnectToLobbyServer("ann", 7, "127.0.0.1", peer.port(), nullptr, 0), 0) << logText();
    const auto channels = game.lobbyChannels();
    // Two of the four channels are reported: CTRL and LOBBY stay out of the game's list.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_STREQ(channels[0].record.entry.name, "Alpha");
    EXPECT_STREQ(channels[1].record.entry.name, "Beta");
    EXPECT_EQ(FindLobbyCommID("Beta", 0), 3);

    const int32_t usersBefore = GetLobbyUserCount();
    // Connection 0 is the client's first connection to the peer. Every send and wait in this test
    // uses it.
    ASSERT_TRUE(peer.sendRaw(0, peers::lobby::userJoined(12, "bob")));
    ASSERT_TRUE(eventually([&] { return chatHas("bob", "User logged on."); }));
    // The game hears of the user before the count grows.
    EXPECT_TRUE(eventually([&] { return GetLobbyUserCount() == usersBefore + 1; }));
    ASSERT_TRUE(peer.sendRaw(0, peers::lobby::channelChat(12, 0, "hello ann")));
    ASSERT_TRUE(eventually([&] { return chatHas("bob", "hello ann", 1); }));
    // A line to this user alone arrives without the target id in front of it.
    ASSERT_TRUE(peer.sendRaw(0, peers::lobby::oneUserChat(12, 0, 7, "psst")));
    ASSERT_TRUE(eventually([&] { return chatHas("bob", "psst", 3); }));

    // Chat to everyone goes out as 0x89 and chat to one user as 0x93. The peer must see one of
    // each before the bodies are checked.
    ASSERT_EQ(SendChatToAllUsersLoggedIn("hi all", 7), 0);
    ASSERT_EQ(SendChatToBuddy(12, "hi bob", 7), 0);
    ASSERT_TRUE(peer.waitForMessages(0, 0x89, 1, 10s));
    ASSERT_TRUE(peer.waitForMessages(0, 0x93, 1, 10s));
    for (const auto& message : peer.received(0)) {
        if (message.opcode == 0x89) {
            EXPECT_EQ(peers::lobby::readChat(message.opcode, message.body).text, "hi all");
        }
        if (message.opcode == 0x93) {
            const auto chat = peers::lobby::readChat(message.opcode, message.body);
            EXPECT_EQ(chat.text, "hi bob");
            EXPECT_EQ(chat.targetUserId, 12u);
        }
    }

    ASSERT_TRUE(peer.sendRaw(0, peers::lobby::userLeft(12)));
    // Once bob has left, his line carries "*Player 12*" rather than his name.
    ASSERT_TRUE(eventually([&] { return chatHas("*Player 12*", "User logged off."); }));
    EXPECT_TRUE(eventually([&] { return GetLobbyUserCount() == usersBefore; }));
    EXPECT_EQ(DisconnectFromLobbyServer(), 0);
    // A disconnect closes the client's socket, and the peer sees that within 10 s.
    EXPECT_TRUE(peer.waitForClientClosed(0, 10s));
}

TEST_F(EndToEnd, DuplicateUserIsRefused)
{
    // The peer refuses the login as a duplicate. The return value, the last error and the log all
    // report it.
    peer.setLoginAnswer(peers::LobbyPeer::LoginAnswer::DupUser);
    EXPECT_EQ(ConnectToLobbyServer("ann", 7, "127.0.0.1", peer.port(), nullptr, 0), VRX_ERR_DUP_USER);
    EXPECT_EQ(GetLastVRXError(), VRX_ERR_DUP_USER);
    EXPECT_NE(logText().find("Lobby Server reports that your account is already in use."), std::string::npos);
}

TEST_F(EndToEnd, ServerClosingTellsTheGameAndForgetsTheServer)
{
    ASSERT_EQ(ConnectToLobbyServer("ann", 7, "127.0.0.1", peer.port(), nullptr, 0), 0);
    // The peer drops the client. The game's connection callback gets (1, 2), the lobby server id
    // goes back to kLobbyNotConnected, and later lobby calls are refused.
    peer.closeConnection(0);
    ASSERT_TRUE(eventually([&] { return !game.connection().empty(); }));
    EXPECT_EQ(game.connection()[0], std::make_pair(1, 2));
    EXPECT_TRUE(chatHas("ann", "The Lobby server went away."));
    EXPECT_EQ(AcquireCommunicate()->mLobbyInfo.serverId.load(), kLobbyNotConnected);
    EXPECT_EQ(AcquireCommunicate()->GetRoomServerInformationFromLobbyServer("Alpha", ""), VRX_LOBBY_NOT_CONNECTED);
    EXPECT_EQ(SendChatToAllUsersLoggedIn("anyone?", 8), VRX_NOT_CONNECTED);
}

// The example program logs in, shows what the lobby sends, sends a typed line and ends
// at the end of its input.
TEST_F(EndToEnd, ExampleChatsAsAChildProgram)
{
    // This replaces the fixture's hook. Besides the list, it sends a join and a chat line for bob,
    // so the child has something to print.
    peer.setMessageHook([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
        if (message.opcode == 0x302) {
            peer.sendRaw(connection, peers::lobby::riffList(kChannels));
            peer.sendRaw(connection, peers::lobby::userJoined(12, "bob"));
            peer.sendRaw(connection, peers::lobby::channelChat(12, 0, "welcome"));
        }
    });
    // Builds a pipe for the child's stdin. The child gets the read end as fd 0 and closes its copy
    // of the write end. The parent's close of input[1] is then the child's end of input. The
    // child's stdout goes to a file, truncated on each run.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const std::string outputPath = "lobbychat-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string port = std::to_string(peer.port());
    const char* argv[] = {LOBBYCHAT_PATH, "127.0.0.1", port.c_str(), "carol", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, LOBBYCHAT_PATH, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // Each call rereads the whole output file, so the polls below see everything written so far.
    auto output = [&] {
        std::ifstream file(outputPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    EXPECT_TRUE(eventually([&] { return output().find("bob: welcome") != std::string::npos; })) << output();
    const std::string line = "hello from carol\n";
    // The typed line should go out as a 0x89 chat to all users.
    ASSERT_EQ(::write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(peer.waitForMessages(0, 0x89, 1, 10s));
    ::close(input[1]);
    int status = 0;
    // Polls without blocking until the child has exited. status is valid only after that.
    ASSERT_TRUE(eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output();
    const std::string text = output();
    EXPECT_NE(text.find("channel: Alpha"), std::string::npos) << text;
    EXPECT_NE(text.find("bob: User logged on."), std::string::npos) << text;
    // The child reports logging off after its input ends.
    EXPECT_NE(text.find("logged off"), std::string::npos) << text;
    bool sent = false;
    for (const auto& message : peer.received(0)) {
        sent = sent || (message.opcode == 0x89 &&
                        peers::lobby::readChat(message.opcode, message.body).text == "hello from carol");
    }
    EXPECT_TRUE(sent);
}

}  // namespace
}  // namespace clinttest
