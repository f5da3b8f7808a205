// Mail operations against the login test server: the id table, the mail record handed
// to the game, and the bytes each request sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LoginExchangeSupport.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

// A 0x061B body with `count` ids 1000, 1001, ...
Bytes mailListBody(uint16_t count)
{
    // The count is a u16 at 0, bytes 2 and 3 stay zero, and the ids start at 4; for example, a
    // count of 3 gives 16 bytes with 1000, 1001 and 1002 at 4, 8 and 12.
    Golden body(4 + 4 * size_t(count));
    body.u16(0, count);
    for (uint16_t i = 0; i < count; ++i) body.u32(4 + 4 * size_t(i), 1000u + i);
    return body.bytes();
}

// A 0x0619 body: the mail layout with its recipients and L text bytes.
Bytes mailBody(uint32_t sender, const std::string& subject, const std::vector<uint32_t>& recipients, const Bytes& text)
{
    // Sender at 0, two words at 4 and 8, subject from 12 up to 92, recipient count at 92, text
    // length at 94, recipients from 96, then the text; one recipient and 4 text bytes make 104
    // bytes.
    Golden body(96 + 4 * recipients.size() + text.size());
    body.u32(0, sender).u32(4, 0x11).u32(8, 0x22).text(12, subject);
    body.u16(92, static_cast<uint16_t>(recipients.size())).u16(94, static_cast<uint16_t>(text.size()));
    for (size_t i = 0; i < recipients.size(); ++i) body.u32(96 + 4 * i, recipients[i]);
    body.raw(96 + 4 * recipients.size(), text);
    return body.bytes();
}

// A cancel callback that never cancels: with one, the connect does not pause first.
int keepWaiting(void*) { return 0; }

class Mail : public logintest::LoginExchangeTest {
protected:
    // Keeps the peer's requests with this message id, in the order they arrived.
    std::vector<peers::LoginRequest> requestsOf(uint16_t id)
    {
        std::vector<peers::LoginRequest> out;
        for (const auto& request : m_peer.requests())
            if (request.id == id) out.push_back(request);
        return out;
    }
};

TEST_F(Mail, TableKeeps1024IdsAndEachIsFetchedOnce)
{
    // The server offers 1500 ids, but the walk below stops after 1024.
    m_peer.on(0x0526, LoginAction::reply(reply(0x061B, mailListBody(1500))));
    ASSERT_EQ(VRXGetMail(5, 6, 7, nullptr, nullptr), VRX_OK);
    ASSERT_EQ(requestsOf(0x0526).size(), 1u);
    // The list request is 8 bytes, with the third argument at 0 and the first at 4; the second
    // argument does not appear in it.
    EXPECT_EQ(requestsOf(0x0526)[0].body, Golden(8).u32(0, 7).u32(4, 5).bytes());

    m_peer.on(0x0524, LoginAction::reply(reply(0x0619, mailBody(42, "hi", {9}, {'y', 'o', 0, 0}))));
    MailRecord record{};
    for (int i = 0; i < 1024; ++i) {
        // Each step of the walk fetches one record from the server, so ids 1000 through 2023 come
        // back in order.
        ASSERT_EQ(i == 0 ? VRXGetFirstMail(&record, 3, 0x0102, keepWaiting, nullptr)
                         : VRXGetNextMail(&record, 3, 0x0102, keepWaiting, nullptr),
                  VRX_OK)
            << i;
        ASSERT_EQ(record.mailId, 1000u + i);
        // The record's text is heap memory that the caller must free after each step.
        std::free(record.text);
    }
    const int connections = m_peer.connections();
    // The 1025th step runs past the table and gives VRX_ERR without opening a connection.
    EXPECT_EQ(VRXGetNextMail(&record, 3, 0x0102, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(m_peer.connections(), connections);
    const auto fetches = requestsOf(0x0524);
    ASSERT_EQ(fetches.size(), 1024u);
    // A fetch body is 12 bytes: the first argument at 0, the mail id at 4 and the u16 argument at
    // 8.
    EXPECT_EQ(fetches[0].body, Golden(12).u32(0, 3).u32(4, 1000).u16(8, 0x0102).bytes());
    EXPECT_EQ(fetches[1023].body, Golden(12).u32(0, 3).u32(4, 2023).u16(8, 0x0102).bytes());

    // The walk starts again from the first id without a new fetch.
    ASSERT_EQ(VRXGetFirstMail(&record, 3, 0, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.mailId, 1000u);
    std::free(record.text);

    // An empty list gives -1 and leaves nothing to fetch.
    m_peer.on(0x0526, LoginAction::reply(reply(0x061B, mailListBody(0))));
    EXPECT_EQ(VRXGetMail(5, 6, 7, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(VRXGetFirstMail(&record, 3, 0, nullptr, nullptr), VRX_ERR);
    // A reply with some other id, here 0x0207, also gives VRX_ERR.
    m_peer.on(0x0526, LoginAction::reply(reply(0x0207)));
    EXPECT_EQ(VRXGetMail(5, 6, 7, nullptr, nullptr), VRX_ERR);
    // None of these failures writes a log line.
    EXPECT_EQ(m_log.text(), "");
}

TEST_F(Mail, RecordFromTheServerIsBoundedAndTerminated)
{
    m_peer.on(0x0526, LoginAction::reply(reply(0x061B, mailListBody(3))));
    ASSERT_EQ(VRXGetMail(0, 0, 0, nullptr, nullptr), VRX_OK);

    const std::string subject(80, 's');  // fills its field: no terminator
    m_peer.on(0x0524, LoginAction::reply(reply(0x0619, mailBody(42, subject, {9, 10}, {'h', 'e', 'l', 'l', 'o'}))));
    MailRecord record{};
    ASSERT_EQ(VRXGetFirstMail(&record, 3, 0, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.mailId, 1000u);
    EXPECT_EQ(record.senderId, 42u);
    // The sender name is formed from the sender id, not taken from the body.
    EXPECT_STREQ(record.senderName, "User 42");
    // The field is compared at its full size because no terminator follows the 80 bytes.
    EXPECT_EQ(std::string(record.subject, sizeof record.subject), subject);
    EXPECT_EQ(record.value1, 0x11u);
    EXPECT_EQ(record.value2, 0x22u);
    EXPECT_EQ(record.hasText, 1u);
    ASSERT_NE(record.text, nullptr);
    // The five text bytes arrive unterminated, yet the record's text is a terminated string.
    EXPECT_STREQ(record.text, "hello");
    std::free(record.text);

    // A text length past the body, or above 2048, gives -107 and the record stays.
    record = MailRecord{};
    Bytes lying = mailBody(42, "x", {}, {'a', 'b'});
    // Byte 95 is the low byte of the text length at 94, so it claims 200 bytes while only 2
    // follow.
    lying[95] = 200;
    m_peer.on(0x0524, LoginAction::reply(reply(0x0619, lying)));
    EXPECT_EQ(VRXGetNextMail(&record, 3, 0, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(record.text, nullptr);
    // 2049 text bytes exceed the 2048 limit even though all of them are present.
    m_peer.on(0x0524, LoginAction::reply(reply(0x0619, mailBody(42, "x", {}, Bytes(2049, 'z')))));
    EXPECT_EQ(VRXGetNextMail(&record, 3, 0, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(record.text, nullptr);
    EXPECT_EQ(VRXGetNextMail(nullptr, 3, 0, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
}

TEST_F(Mail, SendCutsTheTextAndRefusesWhatCannotFit)
{
    m_peer.on(0x0523, LoginAction::reply(reply(0x061A)));
    // The recipient list ends at the zero, so this holds two recipients.
    const uint32_t two[] = {7, 8, 0};
    MailDescription mail{5, two, "subject", "ab", 0x99};
    ASSERT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_OK);
    auto sent = requestsOf(0x0523);
    ASSERT_EQ(sent.size(), 1u);
    // 115 is the 4-byte header plus 111 body bytes: 96 fixed, 8 for two recipients, 3 for "ab"
    // with its terminator, and 4 zero bytes after the text; the length field says 3.
    EXPECT_EQ(sent[0].length, 115u);
    // The word at 4 stays zero in the body.
    EXPECT_EQ(sent[0].body, Golden(111).u32(0, 5).u32(8, 0x99).text(12, "subject").u16(92, 2).u16(94, 3)
                                .u32(96, 7).u32(100, 8).text(104, "ab").bytes());

    const std::string longText(3000, 't');
    mail = MailDescription{5, two, "s", longText.c_str(), 0};
    ASSERT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_OK);
    sent = requestsOf(0x0523);
    ASSERT_EQ(sent.size(), 2u);
    // The 3000-character text is cut to 2048 bytes, including the terminator, and the 4 trailing
    // bytes still follow it.
    ASSERT_EQ(sent[1].body.size(), 96u + 8 + 2048 + 4);
    // 0x08 0x00 is 2048 big-endian in the text-length field.
    EXPECT_EQ(sent[1].body[94], 0x08);
    EXPECT_EQ(sent[1].body[95], 0x00);
    EXPECT_EQ(std::string(sent[1].body.begin() + 104, sent[1].body.begin() + 104 + 2048), std::string(2047, 't') + '\0');

    // 16,357 recipients fill a message to its last byte; one more cannot be sent.
    std::vector<uint32_t> many(16357, 3);
    // The terminating zero follows the 16357 recipients.
    many.push_back(0);
    mail = MailDescription{5, many.data(), "s", "ab", 0};
    ASSERT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_OK);
    sent = requestsOf(0x0523);
    ASSERT_EQ(sent.size(), 3u);
    // 4 + 96 + 16357 × 4 + 3 + 4 = 65535, the largest value a 16-bit length holds.
    EXPECT_EQ(sent[2].length, 65535u);
    // Turning the terminator into a recipient and terminating again gives 16358 recipients, which
    // would make 65539 bytes.
    many.back() = 3;
    many.push_back(0);
    mail = MailDescription{5, many.data(), "s", "ab", 0};
    const int connections = m_peer.connections();
    // The oversize message and the null description are both refused before any connection is
    // made.
    EXPECT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXSendMail(nullptr, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(m_peer.connections(), connections);

    // A 0x0207 reply to a send gives VRX_ERR.
    m_peer.on(0x0523, LoginAction::reply(reply(0x0207)));
    mail = MailDescription{5, two, "s", "ab", 0};
    EXPECT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(m_log.text(), "");
}

TEST_F(Mail, DeleteSendsTwelveBytesAndReadsNothing)
{
    // No script: the peer records the request and never answers.
    EXPECT_EQ(VRXDeleteMail(0x01020304, 0x0A0B0C0D, nullptr, nullptr), VRX_OK);
    // The delete returns without reading a reply, so the test waits until the peer has recorded
    // the request.
    ASSERT_TRUE(m_peer.waitForRequests(1, 5s));
    const auto sent = requestsOf(0x0525);
    ASSERT_EQ(sent.size(), 1u);
    // 16 is the 4-byte header plus a 12-byte body.
    EXPECT_EQ(sent[0].length, 16u);
    // The second argument goes at 0, a fixed 0x00010000 at 4 and the first argument at 8.
    EXPECT_EQ(sent[0].body, Golden(12).u32(0, 0x0A0B0C0D).u32(4, 0x00010000).u32(8, 0x01020304).bytes());
}

TEST_F(Mail, NoServerGivesMinusOne)
{
    // Connecting to this port is refused, so every operation fails at connect.
    peers::RefusedPort refused;
    VRXSetLoginServer("127.0.0.1", refused.port());
    MailRecord record{};
    const uint32_t one[] = {7, 0};
    MailDescription mail{5, one, "s", "ab", 0};
    EXPECT_EQ(VRXGetMail(0, 0, 0, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(VRXSendMail(&mail, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(VRXDeleteMail(1, 2, nullptr, nullptr), VRX_ERR);
    // The walk fails too, since the refused list leaves no id to fetch.
    EXPECT_EQ(VRXGetNextMail(&record, 1, 0, nullptr, nullptr), VRX_ERR);
}

}  // namespace
