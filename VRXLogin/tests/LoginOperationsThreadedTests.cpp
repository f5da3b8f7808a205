// Login and account operations against the login test server: what each sends, and what
// each reply gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "LoginExchangeSupport.h"
#include "VRXLogin/CustomerRecord.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

// Each test scripts the peer's reply for a request id with m_peer.on before calling an export. It
// then reads back what the export sent, through onlyRequest or m_peer.requests(), and reads back
// what it logged through m_log.
class LoginOperations : public logintest::LoginExchangeTest {
protected:
    // The body of the only request recorded so far.
    Bytes onlyRequest(uint16_t id)
    {
        // Waits up to five seconds for a request to be recorded, so the list below is not read
        // before the peer has recorded what the export sent.
        EXPECT_TRUE(m_peer.waitForRequests(1, 5s));
        const auto requests = m_peer.requests();
        // More than one request here means the export sent something extra. With none, an empty
        // body is returned, so the caller's comparison fails instead of indexing past the end.
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty()) return {};
        EXPECT_EQ(requests[0].id, id);
        return requests[0].body;
    }
};

// One reply the peer gives to an export's request, and the status that export must return for it.
struct ReplyRow {
    uint16_t replyId;
    int32_t result;
    const char* logLine;  // expected in the log, or null
};

// One export under test: the request id the peer answers, a call that runs it, and the replies to
// try in turn.
struct OperationTable {
    const char* name;
    uint16_t requestId;
    // The lambdas capture record and version by reference, so every row of an operation writes
    // into the same buffers.
    std::function<int32_t()> call;
    std::vector<ReplyRow> rows;
};

TEST_F(LoginOperations, ReplyTableOfEveryOperation)
{
    CustomerRecord record{};
    // Only the VRXGetGameVersion rows write here; it is checked once all rows have run.
    char version[32];
    // Used as the body of every 0x0601 reply, whichever operation receives it.
    const Bytes customer = logintest::customerReplyBody(3, "jane");
    // The same reply id means different things to different operations. For example, 0x0601 is
    // VRX_OK for VRXUserLogin but VRX_ERR for VRXLogOutGameUser. Likewise, 0x0207 is VRX_ERR for
    // login but VRX_OK for logging out a game user.
    const std::vector<OperationTable> tables = {
        {"VRXUserLogin", 0x0501, [&] { return VRXUserLogin("jane", "pw", "Apexline", &record, nullptr, nullptr); },
         {{0x0601, VRX_OK, nullptr},
          {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x0610, VRX_NOT_AUTHORIZED, nullptr},
          {0x0207, VRX_ERR, "  VRXUserLogin recved ERR msgId: 0x207\n"}}},
        {"VRXCreateObAccount", 0x0506, [&] { return VRXCreateObAccount(&record, nullptr, nullptr); },
         {{0x0601, VRX_OK, nullptr},
          {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x060A, VRX_ERR, "  VRXCreateObAccount: recved ERR msgId: 0x60a\n"}}},
        {"VRXUpdateObAccount", 0x0508, [&] { return VRXUpdateObAccount(&record, nullptr, nullptr); },
         {{0x0601, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr}, {0x0207, VRX_ERR, nullptr}}},
        {"VRXLogOutGameUser", 0x050F, [&] { return VRXLogOutGameUser(9, nullptr, nullptr); },
         {{0x0207, VRX_OK, nullptr},
          {0x0612, VRX_USER_NOT_FOUND, nullptr},
          {0x0601, VRX_ERR, "  VRXLogOutGameUser: recved ERR msgId: 0x601\n"}}},
        {"VRXGetGameVersion", 0x021F, [&] { return VRXGetGameVersion("Apexline", version, nullptr, nullptr); },
         {{0x021F, VRX_OK, nullptr}, {0x0602, VRX_ERR, nullptr}}},
        {"VRXFileBugReport", 0x0521, [&] { return VRXFileBugReport(1, 2, "crash", "text", nullptr, nullptr); },
         {{0x060C, VRX_OK, nullptr}, {0x0207, VRX_ERR, nullptr}}},
    };
    // Keeps whatever the exports print off the test output; the captured text is thrown away
    // below.
    testing::internal::CaptureStdout();
    for (const OperationTable& table : tables) {
        for (const ReplyRow& row : table.rows) {
            SCOPED_TRACE(std::string(table.name) + " reply " + std::to_string(row.replyId));
            const Bytes body = row.replyId == 0x0601 ? customer : row.replyId == 0x021F ? Golden(32).text(0, "1.0.2.3").bytes() : Bytes{};
            m_peer.on(table.requestId, LoginAction::reply(reply(row.replyId, body)));
            m_log.mark();
            EXPECT_EQ(table.call(), row.result);
            if (row.logLine) {
                EXPECT_TRUE(m_log.contains(row.logLine)) << m_log.text();
            }
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(version, "1.0.2.3");
}

// Bad arguments are turned back before any work: no connection is opened and nothing is written to
// the log.
TEST_F(LoginOperations, ArgumentErrorsNeverConnect)
{
    CustomerRecord record{};
    char version[32];
    EXPECT_EQ(VRXUserLogin(nullptr, "p", "g", &record, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXUserLogin("u", nullptr, "g", &record, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXUserLogin("u", "p", nullptr, &record, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXUserLogin("u", "p", "g", nullptr, nullptr, nullptr), VRX_PARAMETER_4_INVALID);
    EXPECT_EQ(VRXCreateObAccount(nullptr, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXUpdateObAccount(nullptr, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXGetGameVersion(nullptr, version, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    // An empty game name is refused just as a null one is.
    EXPECT_EQ(VRXGetGameVersion("", version, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXGetGameVersion("g", nullptr, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXFileBugReport(1, 2, nullptr, "r", nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXFileBugReport(1, 2, "s", nullptr, nullptr, nullptr), VRX_PARAMETER_4_INVALID);
    EXPECT_EQ(VRXLogOutUser(), VRX_NOT_IMPLEMENTED);
    EXPECT_EQ(VRXGetNextServer(), VRX_ERR);
    EXPECT_EQ(m_peer.connections(), 0);
    EXPECT_EQ(m_log.text(), "");
}

// The 40-character user name is cut to 32 characters at offset 0. The password "sesame123456" is
// cut to 8 characters at offset 33, and the game name goes at offset 42 of a 107-byte body.
TEST_F(LoginOperations, LoginSendsCutTextsAndNeverLogsThePassword)
{
    m_peer.on(0x0501, LoginAction::reply(reply(0x0602)));
    CustomerRecord record{};
    const std::string longName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    testing::internal::CaptureStdout();
    EXPECT_EQ(VRXUserLogin(longName.c_str(), "sesame123456", "Apexline", &record, nullptr, nullptr), VRX_USER_NOT_FOUND);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(onlyRequest(0x0501),
              Golden(107).text(0, longName.substr(0, 32)).text(33, "sesame12").text(42, "Apexline").bytes());
    // The log keeps the full 40-character name, not the 32 characters that were sent.
    EXPECT_TRUE(m_log.contains("VRXUserLogin: user=" + longName + " gameName=Apexline\n"));
    // Searching for the password's first six characters covers both the full password and its cut
    // form.
    EXPECT_EQ(m_log.text().find("sesame"), std::string::npos);
    EXPECT_EQ(printed.find("sesame"), std::string::npos);
}

// A 1000-byte reply of 'x' gives no zero byte of its own. Every zero left in the record is
// therefore one the decoder wrote, and there must be exactly 15.
TEST_F(LoginOperations, LoginTerminatesEveryFullTextOfTheReply)
{
    m_peer.on(0x0501, LoginAction::reply(reply(0x0601, Bytes(1000, 'x'))));
    CustomerRecord record{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(VRXUserLogin("u", "p", "g", &record, nullptr, nullptr), VRX_OK);
    const std::string printed = testing::internal::GetCapturedStdout();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    size_t zeros = 0;
    for (size_t i = 0; i < sizeof record; ++i) zeros += bytes[i] == 0;
    EXPECT_EQ(zeros, 15u);
    // The printed last name is 32 'x' characters, so the text was cut and terminated rather than
    // run on into the next field.
    EXPECT_NE(printed.find("Last name            : " + std::string(32, 'x') + "\n"), std::string::npos);
}

// A refused login (reply 0x0602) must print the record as it came in and leave every byte of it
// unchanged.
TEST_F(LoginOperations, RefusedLoginLeavesTheRecordAndPrintsIt)
{
    m_peer.on(0x0501, LoginAction::reply(reply(0x0602)));
    CustomerRecord record{};
    record.customerId = 44;
    std::strcpy(record.userName, "kept");
    const CustomerRecord before = record;
    testing::internal::CaptureStdout();
    EXPECT_EQ(VRXUserLogin("u", "p", "g", &record, nullptr, nullptr), VRX_USER_NOT_FOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), FormatCustomerRecord(before));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// Create and update send the whole 1000-byte form and copy the server's reply record back into the
// caller's record.
TEST_F(LoginOperations, AccountRequestsCarryTheirForms)
{
    CustomerRecord record{};
    record.customerId = 1;
    record.gender = 1;
    std::strcpy(record.userName, "jane");
    std::memset(record.reserved, 0xC3, sizeof record.reserved);

    Golden serverRecord(1000);
    serverRecord.u32(0, 99).text(344, "jane").fill(416, 66, 0x3C);
    m_peer.on(0x0506, LoginAction::reply(reply(0x0601, serverRecord)));
    EXPECT_EQ(VRXCreateObAccount(&record, nullptr, nullptr), VRX_OK);
    // The creation form writes the customer id with u32le, unlike the update form at 250, which
    // uses u32. The 66 reserved bytes at 416 are sent as the caller set them (0xC3).
    EXPECT_EQ(onlyRequest(0x0506), Golden(1000).u32le(0, 1).u16(392, 1).text(344, "jane").fill(416, 66, 0xC3).bytes());
    EXPECT_TRUE(m_log.contains("VRXCreateObAccount: UserName=jane\n"));
    EXPECT_EQ(record.customerId, 99u);
    // Gender comes back 0 because the server record holds nothing at offset 392: the whole record
    // is replaced, not merged.
    EXPECT_EQ(record.gender, 0);
    EXPECT_EQ(record.reserved[0], 0x3C);

    // The update sends the full form and takes back the server's reserved bytes untouched.
    serverRecord.u32(0, 100);
    // Reserved bytes 255 down to 190, so a reorder, shift or conversion of any of them would show.
    for (int i = 0; i < 66; ++i) serverRecord.raw(416 + i, {static_cast<uint8_t>(255 - i)});
    m_peer.on(0x0508, LoginAction::reply(reply(0x0601, serverRecord)));
    EXPECT_EQ(VRXUpdateObAccount(&record, nullptr, nullptr), VRX_OK);
    ASSERT_TRUE(m_peer.waitForRequests(2, 5s));
    // The update sends the record as the create reply left it: id 99, gender 0 and reserved bytes
    // 0x3C.
    EXPECT_EQ(m_peer.requests()[1].body, Golden(1000).u32(0, 99).text(344, "jane").fill(416, 66, 0x3C).bytes());
    EXPECT_EQ(record.customerId, 100u);
    for (int i = 0; i < 66; ++i) EXPECT_EQ(record.reserved[i], static_cast<uint8_t>(255 - i));
}

TEST_F(LoginOperations, SmallRequestsMatchTheirGoldenBytes)
{
    m_peer.on(0x050F, LoginAction::reply(reply(0x0207)));
    // The id 0x01020304 goes out as bytes 1, 2, 3, 4, most significant first, and is logged in
    // decimal as 16909060.
    EXPECT_EQ(VRXLogOutGameUser(0x01020304, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(onlyRequest(0x050F), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(m_log.contains("VRXLogOutGameUser: GameUserId=16909060\n"));
}

TEST_F(LoginOperations, VersionAndBugReport)
{
    // Forty 'Z' bytes, so any write past the 32 bytes the decoder may fill would show at index 32.
    char version[40];
    std::memset(version, 'Z', sizeof version);
    m_peer.on(0x021F, LoginAction::reply(reply(0x021F, Bytes(40, '7'))));
    EXPECT_EQ(VRXGetGameVersion("Apexline", version, nullptr, nullptr), VRX_OK);
    // Forty '7' bytes in the reply become 31 characters plus a terminator at index 31.
    EXPECT_EQ(std::string(version), std::string(31, '7'));
    EXPECT_EQ(version[32], 'Z');
    EXPECT_EQ(onlyRequest(0x021F), Golden(64).text(0, "Apexline").bytes());
    EXPECT_TRUE(m_log.contains("VRXGetGameVersion: GameName=Apexline\n"));

    m_peer.on(0x0521, LoginAction::reply(reply(0x060C)));
    // The 70-character subject is cut to 64 at offset 16 of the 1104-byte body. The ids go at
    // offsets 4 and 12, and the report text at 80.
    const std::string subject(70, 's');
    EXPECT_EQ(VRXFileBugReport(5, 6, subject.c_str(), "broken", nullptr, nullptr), VRX_OK);
    ASSERT_TRUE(m_peer.waitForRequests(2, 5s));
    EXPECT_EQ(m_peer.requests()[1].body,
              Golden(1104).u32(4, 5).u32(12, 6).text(16, std::string(64, 's')).text(80, "broken").bytes());
}

}  // namespace
