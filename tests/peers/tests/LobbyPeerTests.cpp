// The lobby test server itself, driven by plain sockets: its answers to OPEN_COMM_CHANNEL,
// the echo of game messages and its UDP endpoints on three loopback addresses at one port.
#include "tests/peers/sockets/LobbyPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using peers::LobbyPeer;
using peers::UdpEchoPeer;
namespace wire = peers::wire;

// A comm channel record as the client sends it in OPEN_COMM_CHANNEL.
std::string channelOpen(uint32_t commId, uint32_t port, uint32_t protocol)
{
    wire::Writer w;
    w.u32(commId).text("race").u32(0xFFFFFFFF).u32(1).u32(port).u32(protocol).u32(77);
    for (int i = 0; i < 6; ++i)
        w.u16(0);
    w.text("tag").u16(0).u8(0).u16(0).u16(0).u32(0).u32(0).zeros(256).u32(0);
    return wire::message(0x106, w.body());
}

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
    // Reads until `count` bytes are there or `bound` passes.
    std::string read(std::size_t count, std::chrono::milliseconds bound = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_read.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_read.append(buffer, static_cast<std::size_t>(n));
        }
        std::string taken = m_read.substr(0, std::min(count, m_read.size()));
        m_read.erase(0, taken.size());
        return taken;
    }
    bool connected = false;

private:
    int m_fd = -1;
    std::string m_read;
};

std::string grant(uint16_t opcode, uint32_t commId, uint32_t port)
{
    wire::Writer w;
    w.u32(commId).u32(port);
    return wire::message(opcode, w.body());
}

TEST(LobbyPeerTest, AnswersChannelOpensAsToldAndReadsTheRecord)
{
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.startUdp(1));
    Client client(peer.port());
    ASSERT_TRUE(client.connected);

    client.send(channelOpen(5, 7000, 33));
    EXPECT_EQ(client.read(12), grant(0x214, 5, 7000));
    client.send(channelOpen(0, 0, 44));  // a new comm id, the UDP endpoints' port
    EXPECT_EQ(client.read(12), grant(0x214, 100, peer.udpPort()));
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::ConditionalGrant, 9, 1234);
    client.send(channelOpen(5, 0, 33));
    EXPECT_EQ(client.read(12), grant(0x215, 9, 1234));
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::Deny);
    client.send(channelOpen(5, 0, 33));
    EXPECT_EQ(client.read(4), wire::message(0x213));
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::Ignore);
    client.send(channelOpen(6, 0, 33));
    ASSERT_TRUE(peer.waitForMessages(0, 0x106, 5, 5s));
    EXPECT_EQ(client.read(1, 100ms), "");

    const auto opens = peer.received(0);
    const wire::ChannelOpen first = wire::readChannelOpen(opens.at(0).body);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.commId, 5u);
    EXPECT_EQ(first.name, "race");
    EXPECT_EQ(first.slot, -1);
    EXPECT_EQ(first.port, 7000u);
    EXPECT_EQ(first.protocol, 33u);
    EXPECT_EQ(first.userId, 77u);
    EXPECT_EQ(first.tag, "tag");
}

TEST(LobbyPeerTest, EchoesGameMessagesWhenAsked)
{
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    Client client(peer.port());
    ASSERT_TRUE(client.connected);
    const std::string game = wire::message(0x89, std::string("\0\0\0\x4d\0\0\0\x05hi", 10));
    client.send(game);
    ASSERT_TRUE(peer.waitForMessages(0, 0x89, 1, 5s));
    EXPECT_EQ(client.read(1, 100ms), "");
    peer.setEchoGameMessages(true);
    client.send(game);
    EXPECT_EQ(client.read(game.size()), game);
}

TEST(LobbyPeerTest, UdpEndpointsShareOnePortOnThreeAddresses)
{
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.startUdp(3));
    peer.udp(1).setMode(UdpEchoPeer::Mode::EchoAfterDelay, 30ms);
    peer.udp(2).setMode(UdpEchoPeer::Mode::Silent);

    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    for (int i = 0; i < 3; ++i) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(peer.udpPort());
        to.sin_addr.s_addr = htonl(0x7F000001u + static_cast<uint32_t>(i));
        const std::string datagram = "probe" + std::to_string(i);
        ASSERT_EQ(::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(datagram.size()));
        ASSERT_TRUE(peer.udp(static_cast<std::size_t>(i)).waitForDatagrams(1, 5s));
        EXPECT_EQ(peer.udp(static_cast<std::size_t>(i)).datagrams().at(0), datagram);
        pollfd fd{s, POLLIN, 0};
        const int ready = ::poll(&fd, 1, i == 2 ? 100 : 5000);
        if (i == 2) {
            EXPECT_EQ(ready, 0) << "the silent endpoint answered";
            continue;
        }
        ASSERT_EQ(ready, 1);
        char buffer[64];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), datagram);
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u + static_cast<uint32_t>(i));
    }
    // An endpoint can also speak first to whoever it heard from last.
    ASSERT_TRUE(peer.udp(2).sendToLastSender("push"));
    pollfd fd{s, POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 5000), 1);
    char buffer[16];
    EXPECT_EQ(::recv(s, buffer, sizeof buffer, 0), 4);
    ::close(s);
}

}  // namespace
