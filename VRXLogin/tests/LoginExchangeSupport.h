// Fixture of the tests that talk to the login test server: the library attached (its log
// open in the test folder), the server's address set, the log's new lines readable.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LoginTestSupport.h"
#include "VRXLogin/LoginRecords.h"
#include "platform/Clock.h"
#include "tests/peers/sockets/LoginPeer.h"

namespace logintest {

// The log lines written since the fixture started (or since the last mark).
class LogTail {
public:
    LogTail();
    void mark();
    std::string text() const;
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    std::streamoff m_start = 0;
};

class LoginExchangeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fake clock at 23:59:50 UTC whose waits move it on by themselves.
    void useFakeClockBeforeMidnight();
    // Milliseconds the fake clock moved since useFakeClockBeforeMidnight.
    int64_t fakeElapsed() const;

    peers::LoginPeer m_peer;
    LogTail m_log;
    std::unique_ptr<platform::FakeClock> m_clock;
    int64_t m_clockStart = 0;
};

// A 0x0601 body carrying a customer record with a few fields set (full form).
Bytes customerReplyBody(uint32_t customerId, const std::string& userName);
// The reply message for a request: header and body with the test's own byte code.
inline Bytes reply(uint16_t id, const Bytes& body = {}) { return peers::loginMessage(id, body); }

}  // namespace logintest
