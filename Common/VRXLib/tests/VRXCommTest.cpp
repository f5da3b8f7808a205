/*
 * Tests the VRXComm socket wrapper over loopback against scripted peer threads: TcpPeer plays
 * send, trickle, close, reset and hold steps, and UdpEchoPeer returns datagrams. Real-time waits,
 * each bounded by kBound, only line the test up with what the peer has done. The library's own
 * time-outs run on a FakeClock whose waits advance its ticks, so multi-second patience is checked
 * through tick counts. Host-name and resolver hooks replace the system lookups, and the
 * process-wide host-name cache is forgotten around each of those tests.
 */
#include "Common/VRXLib/Src/VRXComm.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/peers/sockets/TcpPeer.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

using namespace std::chrono_literals;
using peers::TcpPeer;
using peers::TcpStep;

namespace {

// Upper limit on every real-time wait for a peer, so a stuck peer fails a test instead of hanging
// it.
constexpr auto kBound = 10s;

SOCKADDR_IN loopback(uint16_t port)
{
    // A port of 0 lets bind pick a free port, which the refused-connect test relies on.
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A blocking connection to the peer, made with the class under test.
SOCKET connectTo(VRXComm& comm, const TcpPeer& peer)
{
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN address{};
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. On
    // failure the helper still returns whatever socket was made.
    EXPECT_EQ(comm.BuildRemoteSocketFromIP("127.0.0.1", peer.port(), &s, &address), VRX_OK);
    EXPECT_EQ(comm.ConnectSocket(s, &address), VRX_OK);
    return s;
}

// Waits in real time (bounded) until n bytes are pending on s, so that fake-clock tests
// do not depend on how fast the peer's thread runs.
bool waitPending(SOCKET s, int n)
{
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < until) {
        int pending = 0;
        // FIONREAD gives the bytes queued for reading. Polling with a 5 ms timeout between checks
        // keeps the loop from spinning.
        if (::ioctl(s, FIONREAD, &pending) == 0 && pending >= n)
            return true;
        pollfd fd{s, POLLIN, 0};
        ::poll(&fd, 1, 5);
    }
    return false;
}

// Waits in real time (bounded) until the peer's close has reached s.
bool waitPeerClosed(SOCKET s)
{
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < until) {
        if (platform::peerHasClosed(s))
            return true;
        // POLLRDHUP wakes the poll as soon as the peer's shutdown arrives, not only when data
        // does.
        pollfd fd{s, POLLIN | POLLRDHUP, 0};
        ::poll(&fd, 1, 5);
    }
    return false;
}

class FakeClockSockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cases below expect the idle and send time-outs to show up as fake tick counts, which
        // needs the clock's waits to advance it.
        m_clock.setWaitsAdvance(true);
        platform::setClock(&m_clock);
    }
    void TearDown() override { platform::setClock(nullptr); }
    platform::FakeClock m_clock{platform::SystemTime{2024, 3, 5, 2, 12, 0, 0, 0}, 1000};
};

// What the peer sends before it goes quiet, what the caller asks for, and the outcome.
struct ReceiveCase {
    const char* name;
    std::vector<TcpStep> script;
    int pendingBefore;  // bytes to see pending before the call (-1: wait for the close)
    int length;
    int flags;
    int expected;
    uint32_t expectedError;  // 0: not checked
    uint32_t minimumFakeMs;  // time the call must have waited on the fake clock
};

TEST_F(FakeClockSockets, ReceiveFromSocketTable)
{
    // An idle read waits at least 5000 fake ms for 4 bytes and 8000 for 1500, so the patience
    // grows with the length asked. A peek wants the whole length: 2 of 4 bytes gives a time-out
    // while the peer is silent, and an error once it has closed.
    const ReceiveCase cases[] = {
        {"zero length", {TcpStep::send("abcd"), TcpStep::silent()}, 4, 0, 0, 0, 0, 0},
        {"full read", {TcpStep::send("0123456789"), TcpStep::silent()}, 10, 10, 0, 10, 0, 0},
        {"idle time-out", {TcpStep::silent()}, 0, 4, 0, VRX_TIMEOUT, 0, 5000},
        {"idle time-out grows with the length", {TcpStep::silent()}, 0, 1500, 0, VRX_TIMEOUT, 0, 8000},
        {"short read after close", {TcpStep::send("abc"), TcpStep::close()}, -1, 10, 0, 3, 0, 0},
        {"orderly close with nothing sent", {TcpStep::close()}, -1, 4, 0, VRX_ERR, platform::WSAEDISCON, 0},
        {"peek of 4 with 2 pending", {TcpStep::send("ab"), TcpStep::silent()}, 2, 4, MSG_PEEK, VRX_TIMEOUT, 0, 0},
        {"peek of 4 with 4 pending", {TcpStep::send("abcd"), TcpStep::silent()}, 4, 4, MSG_PEEK, 4, 0, 0},
        {"peek of 4 with 2 pending and closed", {TcpStep::send("ab"), TcpStep::close()}, -1, 4, MSG_PEEK, VRX_ERR,
         platform::WSAEDISCON, 0},
        {"peek after an orderly close", {TcpStep::close()}, -1, 4, MSG_PEEK, VRX_ERR, platform::WSAEDISCON, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPeer peer;
        peer.setScript(c.script);
        ASSERT_TRUE(peer.start());
        VRXComm comm;
        SOCKET s = connectTo(comm, peer);
        // Waiting for the bytes or the close first makes each outcome depend only on the script,
        // not on how fast the peer thread runs.
        if (c.pendingBefore > 0) {
            ASSERT_TRUE(waitPending(s, c.pendingBefore));
        }
        if (c.pendingBefore < 0) {
            ASSERT_TRUE(waitPeerClosed(s));
        }

        // One byte longer than asked and filled with 'x', so the zero-length case can check that
        // nothing was written, and zero-filling can be told apart from leftovers.
        std::vector<char> buffer(static_cast<size_t>(c.length) + 1, 'x');
        const uint32_t before = platform::GetTickCount();
        const int got = comm.ReceiveFromSocket(&s, buffer.data(), c.length, c.flags);
        EXPECT_EQ(got, c.expected);
        // Measured on the fake clock: outcomes that come at once pass with 0, and time-outs must
        // show the full wait.
        EXPECT_GE(platform::GetTickCount() - before, c.minimumFakeMs);
        if (c.expectedError) {
            EXPECT_EQ(comm.LastError(), c.expectedError);
        }
        if (got > 0) {
            // Exactly what the peer sent, and the rest of the asked length zeroed.
            const std::string& sent = c.script.front().bytes;
            EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(got)), sent.substr(0, static_cast<size_t>(got)));
            for (int i = got; i < c.length; ++i) {
                EXPECT_EQ(buffer[static_cast<size_t>(i)], 0);
            }
        }
        if (c.length == 0) {
            EXPECT_EQ(buffer[0], 'x');  // untouched
        }
        // A peek leaves the bytes where they were.
        if (c.flags == MSG_PEEK && got == 4) {
            char again[4] = {};
            // The same 4 bytes are still queued and come back through a normal read.
            EXPECT_EQ(comm.ReceiveFromSocket(&s, again, 4, 0), 4);
        }
        EXPECT_EQ(comm.CloseSocket(&s), VRX_OK);
        EXPECT_EQ(s, INVALID_SOCKET);
    }
}

TEST(VRXComm, InvalidSocketsAreRefusedOrIgnored)
{
    VRXComm comm;
    SOCKET s = INVALID_SOCKET;
    char buffer[4];
    // Each call refuses INVALID_SOCKET or a null socket pointer, and none of these refusals sets
    // LastError.
    EXPECT_EQ(comm.ReceiveFromSocket(&s, buffer, 4, 0), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.ReceiveFromSocket(nullptr, buffer, 4, 0), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.SendToSocket(&s, buffer, 4), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.ConnectSocket(s, nullptr), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.WaitForSocket(s, nullptr, 0), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.CompleteAsynchConnection(&s), VRX_INVALID_SOCKET);
    EXPECT_EQ(comm.IsSocketSet(s, nullptr), 0);
    EXPECT_EQ(comm.CloseSocket(&s), VRX_OK);
    EXPECT_EQ(comm.CloseSocket(nullptr), VRX_OK);
    EXPECT_EQ(comm.LastError(), 0u);
}

TEST(VRXComm, TricklingPeerIsReadWhole)
{
    std::string message;
    for (int i = 0; i < 600; ++i)
        message.push_back(static_cast<char>('a' + i % 26));
    TcpPeer peer;
    // The peer trickles the 600 bytes in pieces rather than sending them at once.
    peer.setScript({TcpStep::trickle(message, 40, 2), TcpStep::silent()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    std::vector<char> buffer(message.size());
    // Every read that brings new bytes earns one more wait, so a slow sender is no error.
    ASSERT_EQ(comm.ReceiveFromSocket(&s, buffer.data(), static_cast<int>(buffer.size()), 0),
              static_cast<int>(message.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), message);
    comm.CloseSocket(&s);
}

TEST(VRXComm, PeerClosingMidMessageGivesTheShortCountAtOnce)
{
    TcpPeer peer;
    // The header's length field is 0x0010, 16 bytes, but only 7 bytes are sent before the close.
    peer.setScript({TcpStep::trickle(std::string("\x02\x17\x00\x10" "abc", 7), 2, 2), TcpStep::close()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    char header[4];
    // The peek returns once the 4 header bytes are queued and leaves them in place for the read.
    ASSERT_EQ(comm.PeekOnSocket(&s, header, 4), 4);
    EXPECT_EQ(std::memcmp(header, "\x02\x17\x00\x10", 4), 0);
    char message[16];
    const auto started = std::chrono::steady_clock::now();
    // The read asks for the whole 16 bytes and returns the 7 received as soon as the close is
    // seen.
    EXPECT_EQ(comm.ReceiveFromSocket(&s, message, 16, 0), 7);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);  // not the 5-second patience
    comm.CloseSocket(&s);
}

TEST(VRXComm, SendsWholeBufferAndThePeerGetsIt)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    std::string big(300'000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(comm.SendToSocket(&s, big.data(), static_cast<int>(big.size())), VRX_OK);
    // received(0) is the data of the first accepted connection. The wait covers the send having
    // returned before the peer has read it all.
    ASSERT_TRUE(peer.waitForReceived(0, big.size(), kBound));
    EXPECT_EQ(peer.received(0), big);
    comm.CloseSocket(&s);
    // Closing our end must reach the peer as a client close.
    EXPECT_TRUE(peer.waitForClientClosed(0, kBound));
}

TEST(VRXComm, SendToAResetPeerFailsWithoutSigpipe)
{
    TcpPeer peer;
    peer.setScript({TcpStep::reset()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    ASSERT_TRUE(peer.waitForScriptDone(0, kBound));
    // Both the reset and its arrival are awaited, so the sends below meet a reset connection.
    ASSERT_TRUE(waitPeerClosed(s));
    const char bytes[64] = {};
    // The first send may still be taken by the kernel; a later one must fail, and the
    // process must still be alive (no SIGPIPE) to see it.
    VRXSTATUS status = VRX_OK;
    for (int i = 0; i < 10 && status == VRX_OK; ++i)
        status = comm.SendToSocket(&s, bytes, sizeof bytes);
    EXPECT_EQ(status, VRX_ERR);
    // The failing send reports WSAECONNRESET through LastError.
    EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAECONNRESET));
    comm.CloseSocket(&s);
}

TEST_F(FakeClockSockets, SendToAPeerThatNeverReadsGivesUp)
{
    TcpPeer peer;
    peer.setScript({TcpStep::hold()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    ASSERT_TRUE(peer.waitForScriptDone(0, kBound));
    const int small = 4096;
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<char> big(16 * 1024 * 1024, 'z');
    const uint32_t before = platform::GetTickCount();
    EXPECT_EQ(comm.SendToSocket(&s, big.data(), static_cast<int>(big.size())), VRX_TIMEOUT);
    EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAETIMEDOUT));
    // Each of the kSendWaitRounds waits lasts at least 1000 fake ms before the time-out is
    // reported.
    EXPECT_GE(platform::GetTickCount() - before, VRXComm::kSendWaitRounds * 1000u);
    comm.CloseSocket(&s);
}

TEST(VRXComm, RefusedConnectIsReportedBlockingAndNonBlocking)
{
    // A bound socket that does not listen refuses every connect to its port.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN address = loopback(0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // getsockname reads back the port that bind picked.
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t port = ntohs(address.sin_port);

    {
        VRXComm comm;
        SOCKET s = INVALID_SOCKET;
        SOCKADDR_IN to{};
        ASSERT_EQ(comm.BuildRemoteSocketFromIP("127.0.0.1", port, &s, &to), VRX_OK);
        EXPECT_EQ(comm.ConnectSocket(s, &to), VRX_ERR);
        EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAECONNREFUSED));
        comm.CloseSocket(&s);
    }
    {
        VRXComm comm;
        SOCKET s = INVALID_SOCKET;
        SOCKADDR_IN to{};
        ASSERT_EQ(comm.BuildRemoteSocketFromIP("127.0.0.1", port, &s, &to), VRX_OK);
        ASSERT_EQ(comm.SetNonBlocking(s), VRX_OK);
        // A non-blocking connect may fail at once with the refusal or report WSAEWOULDBLOCK; both
        // branches end with WSAECONNREFUSED in LastError.
        const VRXSTATUS connected = comm.ConnectSocket(s, &to);
        ASSERT_EQ(connected, VRX_ERR);
        if (comm.LastError() == static_cast<uint32_t>(platform::WSAEWOULDBLOCK)) {
            const timeval oneSecond{1, 0};
            VRXSTATUS waited = VRX_TIMEOUT;
            // Allows up to 10 one-second waits for the connect to finish, so a slow refusal is
            // still seen.
            for (int i = 0; i < 10 && waited == VRX_TIMEOUT; ++i)
                waited = comm.WaitForSocket(s, &oneSecond, 1);
            ASSERT_EQ(waited, VRX_OK);
            // Writable only means finished: the refusal must show here.
            EXPECT_EQ(comm.CompleteAsynchConnection(&s), VRX_ERR);
            // The failed completion closes the socket and clears the variable, so no CloseSocket
            // follows.
            EXPECT_EQ(s, INVALID_SOCKET);
        } else {
            comm.CloseSocket(&s);
        }
        EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAECONNREFUSED));
    }
    ::close(taken);
}

TEST(VRXComm, NonBlockingConnectCompletesAndLearnsTheLocalAddress)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN to{};
    ASSERT_EQ(comm.BuildRemoteSocketFromIP("127.0.0.1", peer.port(), &s, &to), VRX_OK);
    ASSERT_EQ(comm.SetNonBlocking(s), VRX_OK);
    const VRXSTATUS connected = comm.ConnectSocket(s, &to);
    // A loopback connect may finish at once. Otherwise the would-block error is followed by a wait
    // for completion.
    if (connected != VRX_OK) {
        ASSERT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAEWOULDBLOCK));
        const timeval oneSecond{1, 0};
        ASSERT_EQ(comm.WaitForSocket(s, &oneSecond, 1), VRX_OK);
    }
    // The socket is made blocking again before completion is checked.
    ASSERT_EQ(comm.SetBlocking(s), VRX_OK);
    ASSERT_EQ(comm.CompleteAsynchConnection(&s), VRX_OK);
    // After completion, the local address taken from the socket is loopback, both as text and as a
    // network-order number.
    EXPECT_STREQ(comm.LocalAddressText(), "127.0.0.1");
    EXPECT_EQ(comm.LocalAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(peer.waitForAccepted(1, kBound));
    char text[16] = {};
    uint16_t port = 0;
    // The peer's port comes back in host order and equals peer.port().
    ASSERT_EQ(comm.GetPeerAddress(s, text, sizeof text, &port), VRX_OK);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(port, peer.port());
    comm.CloseSocket(&s);
}

TEST(VRXComm, WaitsWorkForDescriptorsAbove1024)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr int kHigh = 1500;
    // Raises only the soft limit, to kHigh + 1 = 1501, so that descriptor 1500 can exist. If the
    // hard limit is too low, the test is skipped.
    if (limit.rlim_cur <= kHigh) {
        if (limit.rlim_max <= kHigh)
            GTEST_SKIP() << "descriptor limit too low";
        rlimit raised = limit;
        raised.rlim_cur = kHigh + 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    TcpPeer peer;
    peer.setScript({TcpStep::send("ping"), TcpStep::silent()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET low = connectTo(comm, peer);
    // dup2 gives the same connection a descriptor above 1024, the usual capacity of a select
    // fd_set on Linux.
    ASSERT_EQ(::dup2(low, kHigh), kHigh);
    SOCKET high = kHigh;
    ASSERT_TRUE(waitPending(high, 4));
    const timeval oneSecond{1, 0};
    EXPECT_EQ(comm.WaitForSocket(high, &oneSecond, 0), VRX_OK);

    SocketSet set;
    platform::SocketSetAdd(high, &set);
    platform::SocketSetAdd(low, &set);
    // Both descriptors refer to one connection, so both are reported readable.
    EXPECT_EQ(comm.WaitForMultipleSockets(&set, &oneSecond, 0), VRX_OK);
    EXPECT_EQ(comm.IsSocketSet(high, &set), 1);
    EXPECT_EQ(comm.IsSocketSet(low, &set), 1);
    char bytes[4];
    // Reading through the high descriptor takes the 4 bytes that both descriptors share.
    EXPECT_EQ(comm.ReceiveFromSocket(&high, bytes, 4, 0), 4);
    comm.CloseSocket(&high);
    comm.CloseSocket(&low);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(VRXComm, SocketSetHoldsAtMost64)
{
    SocketSet set;
    // Adds 100 descriptors, but the set keeps only the first kSocketSetSize of them, 100 to 163,
    // so 164 is missing.
    for (SOCKET s = 100; s < 200; ++s)
        platform::SocketSetAdd(s, &set);
    EXPECT_EQ(set.fd_count, platform::kSocketSetSize);
    EXPECT_TRUE(platform::SocketSetContains(163, &set));
    EXPECT_FALSE(platform::SocketSetContains(164, &set));
    platform::SocketSetRemove(120, &set);
    EXPECT_FALSE(platform::SocketSetContains(120, &set));
    EXPECT_EQ(VRXComm().SetCapacity(), 64);
}

TEST(VRXComm, WaitingOnAClosedDescriptorFails)
{
    VRXComm comm;
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN address{};
    // The socket is built but never connected; only its descriptor number is kept after the close.
    ASSERT_EQ(comm.BuildRemoteSocketFromIP("127.0.0.1", 9, &s, &address), VRX_OK);
    const SOCKET stale = s;
    comm.CloseSocket(&s);
    const timeval none{0, 0};
    EXPECT_EQ(comm.WaitForSocket(stale, &none, 0), VRX_ERR);
}

struct AddressCase {
    const char* text;
    uint8_t bytes[4];
};

TEST(VRXComm, BuildRemoteSocketFromIPTakesTheLowByteOfEachNumber)
{
    // Each dotted number keeps its low byte: 300 is 256 + 44, and 257 is 256 + 1.
    const AddressCase cases[] = {
        {"10.1.2.3", {10, 1, 2, 3}},
        {"127.0.0.1", {127, 0, 0, 1}},
        {"300.1.2.257", {44, 1, 2, 1}},
    };
    for (const auto& c : cases) {
        VRXComm comm;
        SOCKET s = INVALID_SOCKET;
        SOCKADDR_IN address{};
        ASSERT_EQ(comm.BuildRemoteSocketFromIP(c.text, 8225, &s, &address), VRX_OK) << c.text;
        EXPECT_NE(s, INVALID_SOCKET);
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(ntohs(address.sin_port), 8225);
        EXPECT_EQ(std::memcmp(&address.sin_addr, c.bytes, 4), 0) << c.text;
        // Linger on with 3 seconds, address reuse off.
        linger value{};
        socklen_t length = sizeof value;
        // Every built socket comes with SO_LINGER on for 3 seconds.
        ASSERT_EQ(::getsockopt(s, SOL_SOCKET, SO_LINGER, &value, &length), 0);
        EXPECT_EQ(value.l_onoff, 1);
        EXPECT_EQ(value.l_linger, 3);
        comm.CloseSocket(&s);
    }
    VRXComm comm;
    SOCKET s = 12345;
    SOCKADDR_IN address{};
    // Text that is not dotted numbers fails, and the variable is set to INVALID_SOCKET, replacing
    // the 12345 it held.
    EXPECT_EQ(comm.BuildRemoteSocketFromIP("not an address", 1, &s, &address), VRX_ERR);
    EXPECT_EQ(s, INVALID_SOCKET);
}

// The host-name and resolver hooks keep these tests off the network.
class HostNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host name is cached process-wide, so each test starts and ends with the cache
        // forgotten.
        VRXComm::ForgetHostNameForTests();
        platform::setHostNameForTests([this](char* name, int length) {
            // Counts how often VRXComm asks for the host name; the count is checked after two
            // objects have used it.
            ++m_hostNameReads;
            std::snprintf(name, static_cast<size_t>(length), "%s", m_hostName.c_str());
            return 0;
        });
        platform::setResolverForTests([](const char* host, in_addr* first) {
            // Only these two names resolve, both to the same address; any other name gets
            // WSAHOST_NOT_FOUND.
            if (std::strcmp(host, "racebox") == 0 || std::strcmp(host, "lobby.example") == 0) {
                inet_pton(AF_INET, "192.0.2.7", first);
                return 0;
            }
            return platform::WSAHOST_NOT_FOUND;
        });
    }
    void TearDown() override
    {
        // Empty hooks are installed once the test is over.
        platform::setHostNameForTests({});
        platform::setResolverForTests({});
        VRXComm::ForgetHostNameForTests();
    }
    std::string m_hostName = "racebox";
    std::atomic<int> m_hostNameReads{0};
};

TEST_F(HostNames, LocalAddressComesFromTheHostNameReadOnce)
{
    VRXComm comm;
    char text[16];
    EXPECT_EQ(comm.GetLocalIP(text), VRX_OK);
    EXPECT_STREQ(text, "192.0.2.7");
    m_hostName = "elsewhere";
    EXPECT_EQ(VRXComm().GetLocalIP(text), VRX_OK);  // the cache is process-wide
    EXPECT_STREQ(text, "192.0.2.7");
    // There is one read for two objects. GetHostName below also answers from the cache, since the
    // hook would now give "elsewhere".
    EXPECT_EQ(m_hostNameReads.load(), 1);
    char name[64];
    comm.GetHostName(name, sizeof name);
    EXPECT_STREQ(name, "racebox");
}

TEST_F(HostNames, UnresolvedHostNameLeavesLoopback)
{
    m_hostName = "nowhere";
    VRXComm comm;
    char text[16];
    // On failure the text is still filled with loopback, and the resolver's error goes to
    // LastError.
    EXPECT_EQ(comm.GetLocalIP(text), VRX_NO_DATA_AVAIL);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAHOST_NOT_FOUND));
}

TEST_F(HostNames, BuildRemoteSocketResolvesOrClosesItsSocket)
{
    VRXComm comm;
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN address{};
    ASSERT_EQ(comm.BuildRemoteSocket("lobby.example", 7000, &s, &address), VRX_OK);
    EXPECT_NE(s, INVALID_SOCKET);
    const uint8_t expected[4] = {192, 0, 2, 7};
    EXPECT_EQ(std::memcmp(&address.sin_addr, expected, 4), 0);
    EXPECT_EQ(ntohs(address.sin_port), 7000);
    comm.CloseSocket(&s);

    s = 77;
    // A name that does not resolve closes the socket the call made and invalidates the variable,
    // which started at 77.
    EXPECT_EQ(comm.BuildRemoteSocket("unknown.example", 7000, &s, &address), VRX_NO_DATA_AVAIL);
    EXPECT_EQ(s, INVALID_SOCKET);
    EXPECT_EQ(comm.BuildRemoteSocket(nullptr, 7000, &s, &address), VRX_PARAMETERS_INVALID);
    EXPECT_EQ(s, INVALID_SOCKET);
    // BuildSockaddr resolves in the same way but creates no socket.
    EXPECT_EQ(comm.BuildSockaddr("unknown.example", 1, &address), VRX_NO_DATA_AVAIL);
    EXPECT_EQ(comm.BuildSockaddr(nullptr, 1, &address), VRX_PARAMETERS_INVALID);
}

TEST(VRXComm, StartupCountGrowsWithEveryObject)
{
    // Measured against the starting value, since other objects may exist in the process. Each
    // construction and each StartupSockets adds one, and each CleanupSockets takes one away.
    const int before = VRXComm::StartupCount();
    VRXComm a;
    VRXComm b;
    EXPECT_EQ(VRXComm::StartupCount(), before + 2);
    EXPECT_EQ(a.LastError(), 0u);
    EXPECT_EQ(a.StartupSockets(), VRX_OK);
    EXPECT_EQ(VRXComm::StartupCount(), before + 3);
    EXPECT_EQ(a.CleanupSockets(), VRX_OK);
    EXPECT_EQ(VRXComm::StartupCount(), before + 2);
}

TEST(VRXCommUdp, DatagramsGoOutAndComeBack)
{
    peers::UdpEchoPeer echo;
    ASSERT_TRUE(echo.start());
    VRXComm comm;
    uint16_t port = 0;
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN address{};
    // The socket gets a port picked for it, returned both in port and, in network order, inside
    // the address.
    ASSERT_EQ(comm.BuildUDPSocketAnyPort(&port, &s, &address), VRX_OK);
    EXPECT_NE(port, 0);
    EXPECT_EQ(ntohs(address.sin_port), port);

    SOCKADDR_IN to = loopback(echo.port());
    ASSERT_EQ(comm.ConnectUDPSocket(s, &to), VRX_OK);
    const char hello[] = "\x02\x17\x00\x04";
    // A null destination sends to the address given to ConnectUDPSocket.
    ASSERT_EQ(comm.SendToUDPSocket(&s, nullptr, hello, 4), 4);
    ASSERT_TRUE(echo.waitForDatagrams(1, kBound));
    EXPECT_EQ(echo.datagrams()[0], std::string(hello, 4));

    const timeval bound{10, 0};
    ASSERT_EQ(comm.WaitForSocket(s, &bound, 0), VRX_OK);
    char buffer[2048];
    // The peek reports the length without removing the datagram, so the read below still gets it.
    EXPECT_EQ(comm.PeekOnUDPSocket(&s, nullptr, nullptr, buffer, sizeof buffer), 4);
    SOCKADDR_IN from{};
    int fromLength = sizeof from;
    EXPECT_EQ(comm.ReceiveFromUDPSocket(&s, &from, &fromLength, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::memcmp(buffer, hello, 4), 0);
    // The sender's address comes back in from, carrying the echo peer's port.
    EXPECT_EQ(ntohs(from.sin_port), echo.port());
    // With nothing queued, the peek reports VRX_TIMEOUT.
    EXPECT_EQ(comm.PeekOnUDPSocket(&s, nullptr, nullptr, buffer, sizeof buffer), VRX_TIMEOUT);
    comm.CloseSocket(&s);
}

TEST(VRXCommUdp, EmptyAndOversizedDatagrams)
{
    VRXComm comm;
    uint16_t port = 0;
    SOCKET s = INVALID_SOCKET;
    SOCKADDR_IN address{};
    ASSERT_EQ(comm.BuildUDPSocketAnyPort(&port, &s, &address), VRX_OK);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    SOCKADDR_IN to = loopback(port);
    auto sendDatagram = [&](const std::string& bytes) {
        ASSERT_EQ(::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    };
    const timeval bound{10, 0};
    char buffer[64];

    // An empty datagram is taken out, so the one behind it can be seen.
    sendDatagram("");
    sendDatagram("abcd");
    ASSERT_EQ(comm.WaitForSocket(s, &bound, 0), VRX_OK);
    // The empty datagram yields VRX_TIMEOUT and is taken out; the next wait then sees "abcd".
    EXPECT_EQ(comm.PeekOnUDPSocket(&s, nullptr, nullptr, buffer, sizeof buffer), VRX_TIMEOUT);
    ASSERT_EQ(comm.WaitForSocket(s, &bound, 0), VRX_OK);
    EXPECT_EQ(comm.PeekOnUDPSocket(&s, nullptr, nullptr, buffer, sizeof buffer), 4);
    EXPECT_EQ(comm.ReceiveFromUDPSocket(&s, nullptr, nullptr, buffer, sizeof buffer), 4);

    // A datagram longer than the buffer: the peek shows what fits, the read fails and
    // marks the variable invalid without closing the socket.
    sendDatagram(std::string(100, 'q'));
    ASSERT_EQ(comm.WaitForSocket(s, &bound, 0), VRX_OK);
    EXPECT_EQ(comm.PeekOnUDPSocket(&s, nullptr, nullptr, buffer, 40), 40);
    const SOCKET kept = s;
    EXPECT_EQ(comm.ReceiveFromUDPSocket(&s, nullptr, nullptr, buffer, 40), VRX_ERR);
    // The too-long datagram reports WSAEMSGSIZE.
    EXPECT_EQ(comm.LastError(), static_cast<uint32_t>(platform::WSAEMSGSIZE));
    EXPECT_EQ(s, INVALID_SOCKET);
    SOCKET closing = kept;
    // The copy kept before the failure is what closes the socket.
    EXPECT_EQ(comm.CloseSocket(&closing), VRX_OK);
    ::close(sender);
}

}  // namespace

TEST_F(FakeClockSockets, SendSomeStopsWhereAFullSocketTakesNoMore)
{
    TcpPeer peer;
    peer.setScript({TcpStep::hold()});
    ASSERT_TRUE(peer.start());
    VRXComm comm;
    SOCKET s = connectTo(comm, peer);
    ASSERT_TRUE(peer.waitForScriptDone(0, kBound));
    const int small = 4096;
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<char> big(16 * 1024 * 1024, 'z');
    int sent = 0;
    const uint32_t before = platform::GetTickCount();
    // With the send buffer shrunk as in the SendToSocket test, SendSome sends what fits and
    // reports VRX_TIMEOUT instead of waiting.
    EXPECT_EQ(comm.SendSome(&s, big.data(), static_cast<int>(big.size()), &sent), VRX_TIMEOUT);
    EXPECT_EQ(platform::GetTickCount(), before);  // it never waits
    // sent holds how much went out: more than nothing, less than all.
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    // It goes on from there: still full, nothing more goes.
    const int first = sent;
    // sent is read as well as written, so the repeat call starts at first. With the buffer still
    // full, the call leaves it unchanged.
    EXPECT_EQ(comm.SendSome(&s, big.data(), static_cast<int>(big.size()), &sent), VRX_TIMEOUT);
    EXPECT_EQ(sent, first);
    // A short buffer goes whole on a fresh connection; bad arguments are refused.
    SOCKET other = connectTo(comm, peer);
    int whole = 0;
    EXPECT_EQ(comm.SendSome(&other, "abcd", 4, &whole), VRX_OK);
    EXPECT_EQ(whole, 4);
    // A null progress pointer is refused with VRX_ERR.
    EXPECT_EQ(comm.SendSome(&other, "abcd", 4, nullptr), VRX_ERR);
    SOCKET invalid = INVALID_SOCKET;
    EXPECT_EQ(comm.SendSome(&invalid, "abcd", 4, &whole), VRX_INVALID_SOCKET);
    comm.CloseSocket(&other);
    comm.CloseSocket(&s);
}
