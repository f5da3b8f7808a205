// The frame every operation shares: where the server is, the connect with its limits,
// the wait for the reply and reading it whole, against the login test server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "LoginExchangeSupport.h"
#include "VRXLogin/LoginLibrary.h"
#include "VRXLogin/LoginServer.h"
#include "VRXLogin/VRXLoginExports.h"
#include "platform/Registry.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

platform::Registry& registry() { return platform::Registry::instance(); }

// Returning 1 asks the library to cancel; the pending-connect test expects this to end the connect
// at once.
int cancelAlways(void*) { return 1; }

class LoginFrame : public logintest::LoginExchangeTest {};

TEST_F(LoginFrame, AddressFromTheCallAndFromTheRegistry)
{
    m_peer.on(0x050F, LoginAction::reply(reply(0x0207)));
    // The first call uses the address that SetUp set through the call.
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_OK);

    ForgetLoginServer();
    ASSERT_TRUE(registry().setString(kLoginServerKey, "LoginServerIP", "127.0.0.1"));
    ASSERT_TRUE(registry().setString(kLoginServerKey, "LoginServerPort", std::to_string(m_peer.port())));
    EXPECT_EQ(VRXLogOutGameUser(2, nullptr, nullptr), VRX_OK);
    ASSERT_TRUE(m_peer.waitForRequests(2, 5s));
    EXPECT_EQ(m_peer.connections(), 2);

    // Once read, the address stays: a changed registry is not read again.
    ASSERT_TRUE(registry().setString(kLoginServerKey, "LoginServerPort", "1"));
    // This still succeeds because the address read from the registry is kept; nothing listens on
    // port 1.
    EXPECT_EQ(VRXLogOutGameUser(3, nullptr, nullptr), VRX_OK);

    struct PortCase {
        const char* text;  // null: no port value
        uint16_t port;
    };
    // A missing port gives 8225, "abc" gives 0, and "8226x" gives 8226 because only the leading
    // digits count.
    const PortCase ports[] = {{nullptr, 8225}, {"abc", 0}, {"70", 70}, {"8226x", 8226}};
    for (const PortCase& c : ports) {
        ForgetLoginServer();
        if (c.text)
            ASSERT_TRUE(registry().setString(kLoginServerKey, "LoginServerPort", c.text));
        else
            registry().deleteValue(kLoginServerKey, "LoginServerPort");
        LoginServerAddress address;
        // Each ForgetLoginServer drops the kept address, so GetLoginServer parses each case
        // afresh.
        ASSERT_TRUE(GetLoginServer(address));
        EXPECT_EQ(address.host, "127.0.0.1");
        EXPECT_EQ(address.port, c.port) << (c.text ? c.text : "missing");
    }
}

TEST_F(LoginFrame, NoAddressAnywhereFailsWithoutTouchingTheNetwork)
{
    ForgetLoginServer();
    registry().deleteKey(kLoginServerKey);
    CustomerRecord record{};
    // The code for a missing address depends on the export: logout and login return
    // VRX_CONNECT_SOCKET_FAILED, while the account update and the bug report return VRX_ERR.
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_EQ(VRXUserLogin("u", "p", "g", &record, nullptr, nullptr), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_EQ(VRXUpdateObAccount(&record, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(VRXFileBugReport(1, 2, "s", "r", nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(m_peer.connections(), 0);
    EXPECT_TRUE(m_log.contains("  VRXLogOutGameUser: Error in AttachToServer 4294967295\n"));
}

TEST_F(LoginFrame, RefusedPortAndServerThatClosesUnread)
{
    peers::RefusedPort refused;
    SetLoginServer("127.0.0.1", refused.port());
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_EQ(VRXFileBugReport(1, 2, "s", "r", nullptr, nullptr), VRX_ERR);

    SetLoginServer("127.0.0.1", m_peer.port());
    m_peer.closeUnread(true);
    // Only a failure is required here, not any particular code.
    EXPECT_LT(VRXLogOutGameUser(1, nullptr, nullptr), 0);
    EXPECT_LT(VRXUpdateObAccount(std::make_unique<CustomerRecord>().get(), nullptr, nullptr), 0);
}

TEST_F(LoginFrame, PendingConnectEndsAtOnceWhenTheCallbackCancels)
{
    peers::PendingListener pending;
    ASSERT_TRUE(pending.ready());
    SetLoginServer("127.0.0.1", pending.port());
    const auto start = std::chrono::steady_clock::now();
    // The cancel ends a connect that would otherwise wait out its limit. Two seconds is far below
    // the thirty-second limit the next test reaches.
    EXPECT_EQ(VRXLogOutGameUser(1, cancelAlways, nullptr), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(m_log.contains("  AttachToServer:Client Canceled\n"));
}

TEST_F(LoginFrame, PendingConnectWithoutCallbackEndsAfterThirtySecondsAcrossMidnight)
{
    peers::PendingListener pending;
    ASSERT_TRUE(pending.ready());
    SetLoginServer("127.0.0.1", pending.port());
    // The clock starts ten seconds before midnight, so the 30-second limit ends twenty seconds
    // into the next day. The elapsed fake time must still fall between 30 and 32.5 seconds.
    useFakeClockBeforeMidnight();
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_CONNECT_SOCKET_FAILED);
    EXPECT_GT(fakeElapsed(), 30000);
    EXPECT_LT(fakeElapsed(), 32500);
    EXPECT_TRUE(m_log.contains("  AttachToServer: Timed out (30 sec) in waiting for success from WaitForSocket\n"));
}

TEST_F(LoginFrame, RepliesArriveWholeHoweverTheyAreCut)
{
    const Bytes whole = reply(0x0601, logintest::customerReplyBody(7, "jane"));
    // The reply is cut after bytes 2, 4 and 500, with 5 ms gaps. The 4-byte header arrives as its
    // id half and then its length half, the body comes in two pieces, and the library must join
    // them all.
    m_peer.on(0x0501, LoginAction::split({Bytes(whole.begin(), whole.begin() + 2), Bytes(whole.begin() + 2, whole.begin() + 4),
                                          Bytes(whole.begin() + 4, whole.begin() + 500), Bytes(whole.begin() + 500, whole.end())},
                                         5ms));
    CustomerRecord record{};
    // Standard output is captured during VRXUserLogin and then dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(VRXUserLogin("jane", "pw", "Apexline", &record, nullptr, nullptr), VRX_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(record.customerId, 7u);
    EXPECT_STREQ(record.userName, "jane");

    // A header-only reply is a whole message with an empty body.
    m_peer.on(0x050F, LoginAction::reply({0x02, 0x07, 0x00, 0x04}));
    // {0x02, 0x07, 0x00, 0x04} is id 0x0207 with a total length of 4, which is the header alone.
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_OK);
}

TEST_F(LoginFrame, HostileHeadersAndEarlyCloseGiveShortRead)
{
    CustomerRecord record;
    std::memset(&record, 0x5A, sizeof record);
    const CustomerRecord before = record;
    // Totals 0 to 3 are smaller than the 4-byte header itself, so each one gives VRX_SHORT_READ.
    for (uint8_t total = 0; total < 4; ++total) {
        SCOPED_TRACE(static_cast<int>(total));
        m_peer.on(0x050F, LoginAction::reply({0x02, 0x07, 0x00, total}));
        EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_SHORT_READ);
        m_peer.on(0x0508, LoginAction::reply({0x06, 0x01, 0x00, total}));
        EXPECT_EQ(VRXUpdateObAccount(&record, nullptr, nullptr), VRX_SHORT_READ);
    }
    // A header that promises more than comes before the close.
    const Bytes promised = reply(0x0601, logintest::customerReplyBody(7, "jane"));
    // Only the first 100 bytes of 1004 are sent, matching the log line below: Len 100 and m_MsgLen
    // 1004, which is a 1000-byte body plus the 4-byte header.
    m_peer.on(0x0501, LoginAction::closeAfter(promised, 100));
    testing::internal::CaptureStdout();
    EXPECT_EQ(VRXUserLogin("jane", "pw", "Apexline", &record, nullptr, nullptr), VRX_SHORT_READ);
    testing::internal::GetCapturedStdout();
    m_peer.on(0x0508, LoginAction::closeAfter(promised, 100));
    EXPECT_EQ(VRXUpdateObAccount(&record, nullptr, nullptr), VRX_SHORT_READ);
    // A 0x0601 whose body is shorter than a customer record.
    m_peer.on(0x0506, LoginAction::reply(reply(0x0601, Bytes(999, 0))));
    EXPECT_EQ(VRXCreateObAccount(&record, nullptr, nullptr), VRX_SHORT_READ);
    // No failed read wrote into the caller's record: every byte is still 0x5A.
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_TRUE(m_log.contains("  VRXUserLogin: Error in ReceiveFromSocket, short read msgId: 1537 Len: 100 m_MsgLen: 1004\n"));
}

TEST_F(LoginFrame, SilentServerGivesTimeoutAfterTheWaitLimit)
{
    m_peer.on(0x050F, LoginAction::silent());
    m_peer.on(0x0521, LoginAction::silent());
    useFakeClockBeforeMidnight();
    EXPECT_EQ(VRXLogOutGameUser(1, nullptr, nullptr), VRX_TIMEOUT);
    EXPECT_GE(fakeElapsed(), 30000);
    EXPECT_TRUE(m_log.contains("  WaitForMessage: Timed out (30 sec) in waiting for success from WaitForSocket\n"));
    EXPECT_TRUE(m_log.contains("  VRXLogOutGameUser: Error in WaitForMessage -2\n"));
    // Against the same silent server, the bug report returns VRX_ERR, not VRX_TIMEOUT.
    EXPECT_EQ(VRXFileBugReport(1, 2, "s", "r", nullptr, nullptr), VRX_ERR);
}

TEST_F(LoginFrame, CancelDuringTheWaitForTheReply)
{
    m_peer.on(0x050F, LoginAction::silent());
    std::atomic<int> calls{0};
    // The callback cancels from its second call onward. The result is still VRX_TIMEOUT, so a
    // cancel during the reply wait is reported as a timeout.
    auto cancelSecond = +[](void* count) { return ++*static_cast<std::atomic<int>*>(count) >= 2 ? 1 : 0; };
    useFakeClockBeforeMidnight();
    EXPECT_EQ(VRXLogOutGameUser(1, cancelSecond, &calls), VRX_TIMEOUT);
    EXPECT_GE(calls.load(), 2);
}

TEST_F(LoginFrame, EightThreadsLogInAtOnce)
{
    m_peer.on(0x0501, LoginAction::reply(reply(0x0601, logintest::customerReplyBody(7, "jane"))));
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    testing::internal::CaptureStdout();
    for (int i = 0; i < kThreads; ++i) {
        // Each thread fills its own record, and counts as a success only with VRX_OK and the
        // customer id 7 from the reply.
        threads.emplace_back([&] {
            CustomerRecord record{};
            if (VRXUserLogin("jane", "pw", "Apexline", &record, nullptr, nullptr) == VRX_OK && record.customerId == 7)
                ++succeeded;
        });
    }
    for (std::thread& thread : threads) thread.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(succeeded.load(), kThreads);
    // Each login opened its own connection, and the connection lock is free once every thread has
    // returned.
    EXPECT_EQ(m_peer.connections(), kThreads);
    EXPECT_TRUE(TheConnectionLock().IsFree());
}

}  // namespace
