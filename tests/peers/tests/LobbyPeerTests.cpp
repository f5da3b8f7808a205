// The lobby test server itself, driven by plain sockets: its answers to OPEN_COMM_CHANNEL,
// the echo of game messages and its UDP endpoints on three loopback addresses at one port.
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/tests/WireClient.h"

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
    // Fields go in the order wire::readChannelOpen reads them back in the first test. 0xFFFFFFFF
    // comes back as slot -1, and the closing 77 comes back as userId.
    wire::Writer w;
    w.u32(commId).text("race").u32(0xFFFFFFFF).u32(1).u32(port).u32(protocol).u32(77);
    for (int i = 0; i < 6; ++i)
        w.u16(0);
    // The "tag" text is what readChannelOpen reports as the tag. Every field after it is zero,
    // including a 256-byte zeroed block.
    w.text("tag").u16(0).u8(0).u16(0).u16(0).u32(0).u32(0).zeros(256).u32(0);
    return wire::message(0x106, w.body());
}

using Client = peers::test::WireClient;

// The body is only the comm id and the port, so 8 bytes. With the 4-byte header that a bare
// wire::message(0x213) takes, the test reads 12 bytes per answer.
std::string grant(uint16_t opcode, uint32_t commId, uint32_t port)
{
    wire::Writer w;
    w.u32(commId).u32(port);
    return wire::message(opcode, w.body());
}

// Two opens get the default answer, then one each under ConditionalGrant, Deny and Ignore. After
// that, the first recorded open is decoded field by field.
TEST(LobbyPeerTest, AnswersChannelOpensAsToldAndReadsTheRecord)
{
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.startUdp(1));
    Client client(peer.port());
    ASSERT_TRUE(client.connected);

    ASSERT_TRUE(client.send(channelOpen(5, 7000, 33)));
    // By default the answer is 0x214, echoing the comm id and port that were sent.
    EXPECT_EQ(client.read(12), grant(0x214, 5, 7000));
    ASSERT_TRUE(client.send(channelOpen(0, 0, 44)));  // a new comm id, the UDP endpoints' port
    EXPECT_EQ(client.read(12), grant(0x214, 100, peer.udpPort()));
    // ConditionalGrant answers 0x215 with the scripted 9 and 1234, not the sent comm id 5.
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::ConditionalGrant, 9, 1234);
    ASSERT_TRUE(client.send(channelOpen(5, 0, 33)));
    EXPECT_EQ(client.read(12), grant(0x215, 9, 1234));
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::Deny);
    ASSERT_TRUE(client.send(channelOpen(5, 0, 33)));
    // Deny answers with a header alone, so only 4 bytes.
    EXPECT_EQ(client.read(4), wire::message(0x213));
    peer.setChannelAnswer(LobbyPeer::ChannelAnswer::Ignore);
    ASSERT_TRUE(client.send(channelOpen(6, 0, 33)));
    // Waiting until five 0x106 messages are recorded on connection 0 proves the ignored open was
    // handled. The 100 ms of silence that follows therefore means no answer, not a slow one.
    ASSERT_TRUE(peer.waitForMessages(0, 0x106, 5, 5s));
    EXPECT_EQ(client.read(1, 100ms), "");

    // Element 0 is the first open sent: comm id 5, port 7000, protocol 33.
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
    // The length 10 is given explicitly so that the embedded NUL bytes stay in the body. Built
    // from the char pointer alone, the string would end at the first NUL.
    const std::string game = wire::message(0x89, std::string("\0\0\0\x4d\0\0\0\x05hi", 10));
    ASSERT_TRUE(client.send(game));
    // Waiting for the first game message to be recorded makes the empty read show that echo is off
    // by default.
    ASSERT_TRUE(peer.waitForMessages(0, 0x89, 1, 5s));
    EXPECT_EQ(client.read(1, 100ms), "");
    peer.setEchoGameMessages(true);
    ASSERT_TRUE(client.send(game));
    EXPECT_EQ(client.read(game.size()), game);
}

TEST(LobbyPeerTest, UdpEndpointsShareOnePortOnThreeAddresses)
{
    LobbyPeer peer;
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.startUdp(3));
    // Endpoint 0 keeps its default mode, which the loop expects to answer. Endpoint 1 answers 30
    // ms late, and endpoint 2 never answers.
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
        // Each endpoint records exactly the probe sent to its address, so the three share the port
        // without stealing each other's datagrams.
        ASSERT_TRUE(peer.udp(static_cast<std::size_t>(i)).waitForDatagrams(1, 5s));
        EXPECT_EQ(peer.udp(static_cast<std::size_t>(i)).datagrams().at(0), datagram);
        pollfd fd{s, POLLIN, 0};
        // Only 100 ms are spent waiting on the silent endpoint. The others get up to 5 s, which
        // covers the 30 ms delay.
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
        // Clamping n at 0 keeps a failed recvfrom's -1 from turning into a huge size_t length.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), datagram);
        // The reply's source is the probed address, so each endpoint answers from its own address.
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u + static_cast<uint32_t>(i));
    }
    // An endpoint can also speak first to whoever it heard from last.
    ASSERT_TRUE(peer.udp(2).sendToLastSender("push"));
    // Endpoint 2 last heard "probe2" from s, so the 4-byte "push" lands on s.
    pollfd fd{s, POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 5000), 1);
    char buffer[16];
    EXPECT_EQ(::recv(s, buffer, sizeof buffer, 0), 4);
    ::close(s);
}

}  // namespace
