// Direct operations against a login server whose reply ends before the length its header
// claims: the reply's id decides when every byte the operation reads arrived; a reply
// whose needed bytes are missing gives -107 and leaves the caller's record as it was.
// And a reply header that never completes: the player rank gives the peek's own code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "LoginExchangeSupport.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

using logintest::Bytes;
using logintest::Golden;
using peers::LoginAction;

// The reply as the server writes it: the body given, a header claiming 64 bytes more,
// then the connection closes, so the read ends at once with what came.
LoginAction overstated(uint16_t id, const Bytes& body)
{
    const Bytes bytes = peers::loginMessageClaiming(id, body, static_cast<uint16_t>(body.size() + 4 + 64));
    return LoginAction::closeAfter(bytes, bytes.size());
}

Bytes buddyBody(uint32_t buddyId, const std::string& name)
{
    return Golden(52).u32(0, buddyId).text(4, name).u16(38, 1).bytes();
}

Bytes mailBody(uint32_t sender, const std::string& text)
{
    Golden body(96 + text.size());
    body.u32(0, sender).text(12, "hi").u16(94, static_cast<uint16_t>(text.size()));
    body.raw(96, Bytes(text.begin(), text.end()));
    return body.bytes();
}

class ShortReply : public logintest::LoginExchangeTest {};

TEST_F(ShortReply, TheReplyIdDecidesWhenTheBytesUsedArrived)
{
    struct Case {
        const char* name;
        uint16_t request;
        uint16_t replyId;
        Bytes body;
        int32_t expected;
    };
    const Case cases[] = {
        {"update persona, ack", 0x0509, 0x0207, {}, VRX_OK},
        {"update persona, unknown user", 0x0509, 0x0602, {}, VRX_USER_NOT_FOUND},
        {"update persona, other reply", 0x0509, 0x0601, {}, VRX_ERR},
        {"buddy by name, whole record", 0x0518, 0x0615, buddyBody(6, "pal"), VRX_OK},
        {"buddy by name, unknown user", 0x0518, 0x0602, {}, VRX_USER_NOT_FOUND},
        {"send mail, sent", 0x0523, 0x061A, {}, VRX_OK},
        {"send mail, other reply", 0x0523, 0x0207, {}, VRX_ERR},
        {"bug report, done", 0x0521, 0x060C, {}, VRX_OK},
        {"bug report, other reply", 0x0521, 0x0207, {}, VRX_ERR},
        {"mail list, both ids", 0x0526, 0x061B, Golden(12).u16(0, 2).u32(4, 500).u32(8, 501).bytes(), VRX_OK},
    };
    const uint32_t recipients[] = {8, 0};
    const MailDescription mail{3, recipients, "hi", "hello", 0};
    const PersonaRecord persona{};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        m_peer.on(row.request, overstated(row.replyId, row.body));
        BuddyRecord buddy{};
        int32_t result = 0;
        switch (row.request) {
        case 0x0509: result = VRXUpdateGamePersona(&persona, nullptr, nullptr); break;
        case 0x0518: result = VRXGetBuddyInfoByName(1, "pal", "g", &buddy, nullptr, nullptr); break;
        case 0x0523: result = VRXSendMail(&mail, nullptr, nullptr); break;
        case 0x0521: result = VRXFileBugReport(1, 2, "s", "r", nullptr, nullptr); break;
        case 0x0526: result = VRXGetMail(1, 0, 2, nullptr, nullptr); break;
        }
        EXPECT_EQ(result, row.expected);
        if (row.replyId == 0x0615) {
            EXPECT_EQ(buddy.buddyGameUserId, 6u);
            EXPECT_STREQ(buddy.gameUserName, "pal");
        }
    }

    // The two ids stored above are fetched: a whole mail in an over-stated reply is
    // handed out, one whose text did not all arrive is refused and the record stays.
    m_peer.on(0x0524, overstated(0x0619, mailBody(42, "hello")));
    MailRecord record{};
    ASSERT_EQ(VRXGetFirstMail(&record, 3, 0, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.mailId, 500u);
    ASSERT_NE(record.text, nullptr);
    EXPECT_STREQ(record.text, "hello");
    std::free(record.text);

    Bytes cut = mailBody(42, "hello");
    cut.resize(cut.size() - 2);
    m_peer.on(0x0524, overstated(0x0619, cut));
    record = MailRecord{};
    record.senderId = 99;
    EXPECT_EQ(VRXGetNextMail(&record, 3, 0, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(record.senderId, 99u);
    EXPECT_EQ(record.text, nullptr);
}

TEST_F(ShortReply, MissingBytesOfTheRecordGiveShortReadAndLeaveIt)
{
    BuddyRecord buddy{};
    buddy.buddyGameUserId = 99;
    Bytes cut = buddyBody(6, "pal");
    cut.resize(20);
    m_peer.on(0x0518, overstated(0x0615, cut));
    EXPECT_EQ(VRXGetBuddyInfoByName(1, "pal", "g", &buddy, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(buddy.buddyGameUserId, 99u);
    EXPECT_EQ(buddy.gameUserName[0], '\0');

    // A mail list whose second id is cut off stores nothing.
    m_peer.on(0x0526, overstated(0x061B, Golden(10).u16(0, 2).u32(4, 700).bytes()));
    EXPECT_EQ(VRXGetMail(1, 0, 2, nullptr, nullptr), VRX_SHORT_READ);
}

TEST_F(ShortReply, PlayerRankGivesThePeeksCodeForAHeaderThatNeverCompletes)
{
    // Two bytes of a header, and then nothing while the connection stays open: the
    // peek gives up with its time-out code.
    m_peer.on(0x0515, LoginAction::reply(Bytes{0x06, 0x0E}));
    uint32_t rank = 5;
    EXPECT_EQ(VRXGetPlayerRank(8, &rank, nullptr, nullptr), VRX_TIMEOUT);
    EXPECT_EQ(rank, 5u);
}

TEST_F(ShortReply, PlayerRankGivesThePeeksCodeWhenTheServerClosesWithoutAReply)
{
    // Nothing ever comes: the peek gives up with its time-out code, as it does when the
    // connection stays open.
    m_peer.on(0x0515, LoginAction::close());
    uint32_t rank = 5;
    EXPECT_EQ(VRXGetPlayerRank(8, &rank, nullptr, nullptr), VRX_TIMEOUT);
    EXPECT_EQ(rank, 5u);
    // Half a header before the close: the same.
    m_peer.on(0x0515, LoginAction::closeAfter(Bytes{0x06, 0x0E}, 2));
    EXPECT_EQ(VRXGetPlayerRank(8, &rank, nullptr, nullptr), VRX_TIMEOUT);
    EXPECT_EQ(rank, 5u);
}

}  // namespace
