// The lobby and login demo servers as programs, on a port the system chose (each says it
// on its first line): a frame they cannot read is logged on standard error ("cannot read
// ..." with its bytes), gets no answer, and the next message on the same connection is
// answered as usual. Frames and answers are golden bytes.
#include "platform/Process.h"
#include "tests/peers/tests/WireClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Client = peers::test::WireClient;

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// A demo server program run for one test, its output in files of its own.
class DemoServerProgram {
public:
    DemoServerProgram(const char* program, std::vector<std::string> arguments)
    {
        static int runs = 0;
        m_folder = std::filesystem::temp_directory_path() /
                   ("demo-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
        std::filesystem::create_directories(m_folder);
        const std::string out = (m_folder / "out").string(), err = (m_folder / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The first line names the port: "... on 127.0.0.1:PORT".
        const std::string said = waitFor("out", "127.0.0.1:", 1);
        const std::size_t at = said.find("127.0.0.1:");
        if (at != std::string::npos)
            port = static_cast<uint16_t>(std::strtoul(said.c_str() + at + 10, nullptr, 10));
    }
    ~DemoServerProgram()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            // A server that does not end on SIGTERM is a failure, not a hang of the test.
            if (!platform::waitForExit(m_pid, 20000)) {
                ADD_FAILURE() << "the demo server did not end on SIGTERM";
                ::kill(m_pid, SIGKILL);
                platform::waitForExit(m_pid, 20000);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Standard error once `count` lines say "cannot read" (or the bound passed).
    std::string complaints(std::size_t count) { return waitFor("err", "cannot read", count); }
    bool running() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    uint16_t port = 0;

private:
    std::string waitFor(const char* file, const std::string& text, std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string content;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(m_folder / file);
            std::ostringstream read;
            read << in.rdbuf();
            content = read.str();
            std::size_t seen = 0;
            for (std::size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
                ++seen;
            if (seen >= count)
                break;
            std::this_thread::sleep_for(10ms);
        }
        return content;
    }

    std::filesystem::path m_folder;
    pid_t m_pid = 0;
};

// A frame the server cannot read and the line it logs for it.
struct BrokenFrame {
    std::string frame;
    std::string logged;
};

// Sends each broken frame on one connection, followed by `next`: each frame is logged as
// its line, and `next` is still the first thing answered (`answered` checks the answer).
void expectLoggedThenNextAnswered(DemoServerProgram& server, const std::vector<BrokenFrame>& cases,
                                  const std::string& next,
                                  const std::function<void(const Client::Message&)>& answered)
{
    Client client(server.port);
    ASSERT_TRUE(client.connected);
    std::size_t logged = 0;
    for (const auto& [frame, line] : cases) {
        ASSERT_TRUE(client.send(frame));
        const std::string said = server.complaints(++logged);
        EXPECT_NE(said.find(line + "\n"), std::string::npos) << said;
        ASSERT_TRUE(client.send(next));
        const auto answer = client.next(10s);
        ASSERT_TRUE(answer.has_value());
        answered(*answer);
    }
    EXPECT_TRUE(server.running());
}

TEST(DemoServerProgramTest, LobbyLogsAndDropsFramesItCannotRead)
{
    DemoServerProgram lobby(LOBBY_DEMO_SERVER_PATH, {"--port", "0", "--quiet"});
    ASSERT_NE(lobby.port, 0);
    const std::vector<BrokenFrame> cases = {
        // LOGIN cut off inside the user name.
        {bytes({0x01, 0x00, 0x00, 0x0E, 0, 0, 0, 7, 0, 0, 0, 4, 'a', 'n'}),
         "lobby-demo-server: cannot read message 0x0100 of connection 0 (its login body is too short): "
         "\\x01\\x00\\x00\\x0E\\x00\\x00\\x00\\x07\\x00\\x00\\x00\\x04an"},
        // Channel chat without its channel word.
        {bytes({0x00, 0x89, 0x00, 0x09, 0, 0, 0, 7, 'x'}),
         "lobby-demo-server: cannot read message 0x0089 of connection 0 (its chat body is too short): "
         "\\x00\\x89\\x00\\x09\\x00\\x00\\x00\\x07x"},
        // A header shorter than itself.
        {bytes({0x03, 0x02, 0x00, 0x02}),
         "lobby-demo-server: cannot read message 0x0302 of connection 0 (its length 2 is shorter than its "
         "header): \\x03\\x02\\x00\\x02"},
    };
    // The channel list request after each is the first thing answered.
    expectLoggedThenNextAnswered(lobby, cases, bytes({0x03, 0x02, 0x00, 0x04}), [](const Client::Message& answer) {
        EXPECT_EQ(answer.opcode, 0x401);
        EXPECT_EQ(answer.body.substr(0, 8), bytes({0, 0, 0x03, 0x40, 0, 0, 0, 6}));
    });
}

TEST(DemoServerProgramTest, LoginServerLogsAndDropsRequestsItCannotRead)
{
    DemoServerProgram login(LOGIN_DEMO_SERVER_PATH, {"--port", "0"});
    ASSERT_NE(login.port, 0);
    const std::vector<BrokenFrame> cases = {
        // A login header shorter than itself.
        {bytes({0x05, 0x01, 0x00, 0x02}),
         "login-demo-server: cannot read request 0x0501 of connection 1 (its length 2 is shorter than its "
         "header): \\x05\\x01\\x00\\x02"},
        // A login of 3 body bytes, where the login takes 107.
        {bytes({0x05, 0x01, 0x00, 0x07, 'a', 0, 0}),
         "login-demo-server: cannot read request 0x0501 of connection 1 (3 body bytes where it takes 107): "
         "\\x05\\x01\\x00\\x07a\\x00\\x00"},
        // A request the demo does not serve.
        {bytes({0x05, 0x03, 0x00, 0x08, 0, 0, 0, 1}),
         "login-demo-server: cannot read request 0x0503 of connection 1 (no request this server answers): "
         "\\x05\\x03\\x00\\x08\\x00\\x00\\x00\\x01"},
    };
    // A game logout after each is the first thing answered: 0x0207.
    expectLoggedThenNextAnswered(login, cases, bytes({0x05, 0x0F, 0x00, 0x08, 0, 0, 0x03, 0xE9}),
                                 [](const Client::Message& answer) {
                                     EXPECT_EQ(answer.opcode, 0x0207);
                                     EXPECT_EQ(answer.body, "");
                                 });
}

}  // namespace
