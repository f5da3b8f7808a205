/*
 * Plumbing for the tests that talk to a LoginPeer. SetUp attaches the library, clears the login
 * server's registry key and points the library at the peer. TearDown stops the peer and undoes
 * that setup in reverse order. LogTail notes the log file's size at mark(), and text() returns
 * only what was written after that point.
 */
#include "LoginExchangeSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "VRXLogin/LoginLibrary.h"
#include "VRXLogin/LoginServer.h"
#include "platform/Registry.h"

namespace logintest {

namespace {

std::filesystem::path logFile() { return testFolder() / "VRXLogin_Log.txt"; }

std::streamoff logSize()
{
    std::error_code error;
    const auto size = std::filesystem::file_size(logFile(), error);
    // A missing log file counts as size 0, so a mark taken before the first log line later reads
    // the whole file.
    return error ? 0 : static_cast<std::streamoff>(size);
}

}  // namespace

LogTail::LogTail() { mark(); }

void LogTail::mark() { m_start = logSize(); }

std::string LogTail::text() const
{
    std::ifstream in(logFile(), std::ios::binary);
    in.seekg(m_start);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void LoginExchangeTest::SetUp()
{
    LoginLibraryAttach();
    // Deleting the key means an address left in the registry by an earlier test cannot be used
    // instead of the peer's.
    platform::Registry::instance().deleteKey(kLoginServerKey);
    SetLoginServer("127.0.0.1", m_peer.port());
    m_log.mark();
}

void LoginExchangeTest::TearDown()
{
    m_peer.stop();
    platform::setClock(nullptr);
    ForgetLoginServer();
    // This runs after the peer has stopped, so an exchange still holding the connection lock fails
    // the test that left it held.
    EXPECT_TRUE(TheConnectionLock().IsFree());
    LoginLibraryDetach();
}

void LoginExchangeTest::useFakeClockBeforeMidnight()
{
    platform::SystemTime start;
    start.year = 2026;
    start.month = 12;
    start.day = 14;
    start.dayOfWeek = 1;
    start.hour = 23;
    start.minute = 59;
    start.second = 50;
    m_clock = std::make_unique<platform::FakeClock>(start);
    // Each wait moves the fake clock forward by itself, so a thirty-second limit passes at once in
    // real time.
    m_clock->setWaitsAdvance(true);
    m_clockStart = platform::epochMsFromSystemTime(start);
    platform::setClock(m_clock.get());
}

int64_t LoginExchangeTest::fakeElapsed() const
{
    return platform::epochMsFromSystemTime(m_clock->systemTimeUtc()) - m_clockStart;
}

Bytes customerReplyBody(uint32_t customerId, const std::string& userName)
{
    Golden body(1000);
    body.u32(0, customerId).text(4, "Doe").u32(340, 5).text(344, userName).text(377, "secret");
    body.u16(392, 1).u32(560, 86400).u32(564, 86400);
    return body;
}

}  // namespace logintest
