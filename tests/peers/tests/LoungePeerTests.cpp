// The lounge test server itself, driven by a plain socket client: its login answer,
// relays, pieces, recording and closing, under the thread checks of the tsan build.
#include "tests/peers/sockets/LoungePeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using peers::LoungePeer;
const std::string S = peers::kLoungeSeparator;

class Client {
public:
    explicit Client(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    void send(const std::string& bytes) { ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Reads until `until` appears in what was read, the peer closes, or 5 s pass.
    std::string readUntil(const std::string& until)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_read.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByPeer = true;
                break;
            }
            m_read.append(buffer, static_cast<std::size_t>(n));
        }
        return m_read;
    }
    bool connected = false;
    bool closedByPeer = false;

private:
    int m_fd = -1;
    std::string m_read;
};

TEST(LoungePeerTest, AnswersLoginRelaysChatAndRecords)
{
    LoungePeer peer;
    peers::LoungeScript script;
    script.users = {"bob"};
    script.races = {{"1", "bob", "x", "Fun", "Stock CD Off", "Open", "Coast", "40", "19:30"}};
    script.timeText = "10:11:12";
    peer.setScript(script);
    ASSERT_TRUE(peer.start());
    Client ann(peer.port());
    ASSERT_TRUE(ann.connected);
    ann.send("~M~~1~ann" + S + "123" + S + "v3.16");
    const std::string answer = ann.readUntil("~T~10:11:12");
    EXPECT_NE(answer.find("~M~127.0.0.1~4~~3~bob~3~ann~5~~6~1" + S + "bob"), std::string::npos) << answer;

    ann.send("~2~ann:  hi" + S + "FF0000");
    EXPECT_NE(ann.readUntil("~2~ann:  hi" + S + "FF0000").find("~2~ann:  hi"), std::string::npos);
    ASSERT_TRUE(peer.waitForCode("~2~", 1, std::chrono::seconds(5)));
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], (LoungePeer::Message{1, "~1~", "ann" + S + "123" + S + "v3.16"}));
    EXPECT_EQ(peer.loggedInNames(), std::vector<std::string>{"ann"});

    peer.sendPieces({"~3~ca", "rl~", "9~bye"});
    peer.sendThenClose("~2~half");
    const std::string tail = ann.readUntil("~2~half");
    EXPECT_NE(tail.find("~3~carl~9~bye~2~half"), std::string::npos);
    ann.readUntil("never");
    EXPECT_TRUE(ann.closedByPeer);
}

TEST(LoungePeerTest, AccountConnectionIsClosedAfterItsMessage)
{
    LoungePeer peer;
    ASSERT_TRUE(peer.start());
    Client client(peer.port());
    client.send("~U~new" + S + "1" + S + "2");
    client.readUntil("never");
    EXPECT_TRUE(client.closedByPeer);
    EXPECT_EQ(peer.receivedWithCode("~U~").size(), 1u);
}

}  // namespace
