// Every request body against golden bytes written independently of the encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "LoginTestSupport.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/MsgContainer.h"

namespace {

using logintest::Bytes;
using logintest::Golden;
using logintest::hex;
using logintest::toBytes;

// Every field gets a distinct value, so each one can be found at its own offset. Age −2 and
// moduloIndex −1 must go out as 0xFFFE at 394 and 0xFFFF at 994.
CustomerRecord sampleCustomer()
{
    CustomerRecord r{};
    r.customerId = 1;
    std::strcpy(r.lastName, "Doe");
    std::strcpy(r.userName, "jdoe");
    std::strcpy(r.password, "secret");
    r.numLogins = 0x01020304;
    r.timeOnline = 0x0A0B0C0D;
    r.gender = 1;
    r.age = -2;
    r.memorySize = 0x1234;
    std::memset(r.reserved, 0x5A, sizeof r.reserved);
    r.failedLogins = 0x0102;
    r.creationDate = 0x11223344;
    r.lastAccess = 0x55667788;
    r.birthday = 0x99AABBCC;
    std::strcpy(r.salt, "NaCl");
    r.moduloIndex = -1;
    r.passwordExpiration = 7;
    return r;
}

// The parts of sampleCustomer's wire image that are the same in both forms.
Golden customerCommon()
{
    Golden g(1000);
    // timeOnline and the other fields written here with u32le or u16le are encoded the same way in
    // both forms. Only the fields at 0, 340, 560 and 564 differ between them.
    g.text(4, "Doe").text(344, "jdoe").text(377, "secret").u32le(388, 0x0A0B0C0D);
    g.u16(392, 1).u16(394, 0xFFFE).u16(406, 0x1234).fill(416, 66, 0x5A).u16le(482, 0x0102);
    g.u32le(568, 0x99AABBCC).text(973, "NaCl").u16le(994, 0xFFFF).u32le(996, 7);
    return g;
}

PersonaRecord samplePersona()
{
    PersonaRecord p{};
    p.customerId = 0x01020304;
    std::strcpy(p.gameUserName, "racer");
    p.value1 = 0x0A;
    p.gameUserId = 0x0B0C0D0E;
    p.value5 = 0x1122;
    p.opaque62[0] = 0x77;
    p.value6 = 0x33445566;
    p.value7 = 0x778899AA;
    p.gameData[1179] = 0xEE;
    return p;
}

// All 16 integer and 8 float and string ids and values are filled, so only the counts decide how
// many are sent.
HighScoreRecord sampleScores(uint16_t integers, uint16_t floats, uint16_t strings)
{
    HighScoreRecord r{};
    std::strcpy(r.serverName, "scores");
    r.keyNumber = 9;
    r.gameUserId = 0x01020304;
    r.integerCount = integers;
    r.floatCount = floats;
    r.stringCount = strings;
    for (int i = 0; i < 16; ++i) r.integerIds[i] = static_cast<uint16_t>(0x100 + i);
    for (int i = 0; i < 8; ++i) r.floatIds[i] = static_cast<uint16_t>(0x200 + i);
    for (int i = 0; i < 8; ++i) r.stringIds[i] = static_cast<uint16_t>(0x300 + i);
    for (int i = 0; i < 16; ++i) r.integerValues[i] = static_cast<uint32_t>(0x1000 + i);
    for (int i = 0; i < 8; ++i) r.floatValues[i] = 1.5f;  // 3F C0 00 00
    std::strcpy(r.stringValues[0], "best lap");
    return r;
}

// The head holds the server name at 0, the key at 64, the game user id at 68 and the counts at 72,
// 74 and 76. Integer ids follow from 78 (16 × 2 bytes, up to 110), float ids from 110 and string
// ids from 126.
Golden scoresHead(size_t size, uint16_t integers, uint16_t floats, uint16_t strings)
{
    Golden g(size);
    g.text(0, "scores").u16(64, 9).u32(68, 0x01020304).u16(72, integers).u16(74, floats).u16(76, strings);
    for (int i = 0; i < integers; ++i) g.u16(78 + 2 * i, static_cast<uint16_t>(0x100 + i));
    for (int i = 0; i < floats; ++i) g.u16(110 + 2 * i, static_cast<uint16_t>(0x200 + i));
    for (int i = 0; i < strings; ++i) g.u16(126 + 2 * i, static_cast<uint16_t>(0x300 + i));
    return g;
}

struct RequestCase {
    const char* name;
    uint16_t id;
    std::function<WireBytes()> encode;
    Bytes expected;  // the body
};

std::vector<RequestCase> requestCases()
{
    const std::string name64(64, 'g');
    const std::string long40 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    const CustomerRecord customer = sampleCustomer();
    const PersonaRecord persona = samplePersona();
    // Two u32 values, then six u16 values at 8 to 18. The −1 goes out as 0xFFFF at offset 10, and
    // the zeros leave offsets 12 and 16 empty.
    const AddBuddyRecord add{5, 6, 1, -1, 0, 1, 0, 1};
    AddBuddyByNameRecord addByName{};
    addByName.myGameUserId = 5;
    std::strcpy(addByName.buddyName, "pal");
    // The game name passed to the encoder is the one sent, at offset 37; this field of the record
    // is not used.
    std::strcpy(addByName.gameName, "ignored");
    addByName.isBuddy = 1;
    addByName.muteChat = 2;
    // The recipient list ends at its zero, so two recipients are sent and the count at 92 is 2.
    static const uint32_t recipients[] = {3, 4, 0};

    // In LoginCut, a 64-byte game name at offset 42 fills the 107-byte body up to its last byte.
    // The creation and full customer forms differ only in the four u32 fields at 0, 340, 560 and
    // 564. NewGameAccount appends the game name after the 1292-byte persona, giving 1360 bytes.
    // Any string count makes the scores body 240 + 2048 = 2288 bytes. In the leader board request,
    // the second and third numbers swap places (0xC at 70, 0xB at 72). MailList sends its
    // arguments in reverse order.
    std::vector<RequestCase> cases = {
        {"VersionName", 0x021F, [] { return EncodeVersionRequest("Ostreline"); }, Golden(64).text(0, "Ostreline")},
        {"VersionName64", 0x021F, [=] { return EncodeVersionRequest(name64.c_str()); }, Golden(64).text(0, name64)},
        {"Login", 0x0501, [] { return EncodeUserLogin("ab", "cd", "ef"); },
         Golden(107).text(0, "ab").text(33, "cd").text(42, "ef")},
        {"LoginCut", 0x0501, [=] { return EncodeUserLogin(long40.c_str(), "123456789012", name64.c_str()); },
         Golden(107).text(0, long40.substr(0, 32)).text(33, "12345678").text(42, name64)},
        {"GameLogin", 0x0502, [] { return EncodeGameLogin(7, "Apexline"); }, Golden(72).u32(0, 7).text(4, "Apexline")},
        {"OneId", 0x050E, [] { return EncodeOneValue(1); }, Golden(4).u32(0, 1)},
        {"OneValue", 0x0513, [] { return EncodeOneValue(0xA1B2C3D4); }, Golden(4).u32(0, 0xA1B2C3D4)},
        {"NewObAccount", 0x0506, [=] { return EncodeCustomerRecordCreation(customer); },
         customerCommon().u32le(0, 1).u32le(340, 0x01020304).u32le(560, 0x11223344).u32le(564, 0x55667788)},
        {"UpdateObAccount", 0x0508, [=] { return EncodeCustomerRecordFull(customer); },
         customerCommon().u32(0, 1).u32(340, 0x01020304).u32(560, 0x11223344).u32(564, 0x55667788)},
        {"NewGameAccount", 0x0507, [=] { return EncodeNewGameAccount(42, persona, "Apexline"); },
         Golden(1360).u32(0, 42).text(4, "racer").u32le(40, 0x0A).u32le(56, 0x0B0C0D0E).u16le(60, 0x1122)
             .raw(62, {0x77}).u32le(104, 0x33445566).u32le(108, 0x778899AA).raw(1291, {0xEE}).text(1292, "Apexline")},
        {"UpdateGameAccount", 0x0509, [=] { return EncodeUpdateGameAccount(persona); },
         Golden(1292).u32(0, 0x01020304).text(4, "racer").u32(40, 0x0A).u32(56, 0x0B0C0D0E).u16(60, 0x1122)
             .raw(62, {0x77}).u32le(104, 0x33445566).u32le(108, 0x778899AA).raw(1291, {0xEE})},
        {"AddBuddy", 0x050C, [=] { return EncodeAddBuddy(add); },
         Golden(20).u32(0, 5).u32(4, 6).u16(8, 1).u16(10, 0xFFFF).u16(14, 1).u16(18, 1)},
        {"DeleteBuddy", 0x050D, [] { return EncodeDeleteBuddy(5, 6); }, Golden(8).u32(0, 5).u32(4, 6)},
        {"GetScoresShort", 0x0510, [] { return EncodeGetHighScores(sampleScores(2, 1, 0)); }, scoresHead(240, 2, 1, 0)},
        {"GetScoresStrings", 0x0510, [] { return EncodeGetHighScores(sampleScores(0, 0, 1)); },
         scoresHead(2288, 0, 0, 1)},
        {"PutScoresShort", 0x0511, [] { return EncodePutHighScores(sampleScores(2, 1, 0)); },
         scoresHead(240, 2, 1, 0).u32(144, 0x1000).u32(148, 0x1001).u32(208, 0x3FC00000)},
        {"PutScoresStrings", 0x0511, [] { return EncodePutHighScores(sampleScores(0, 0, 1)); },
         scoresHead(2288, 0, 0, 1).text(240, "best lap")},
        {"PutScoresCountsCut", 0x0511, [] { return EncodePutHighScores(sampleScores(17, 0, 0)); },
         [] {
             // A count of 17 is sent as 16, with only the 16 values the record can hold.
             Golden g = scoresHead(240, 16, 0, 0);
             for (int i = 0; i < 16; ++i) g.u32(144 + 4 * i, static_cast<uint32_t>(0x1000 + i));
             return g;
         }()},
        {"DeleteScores", 0x0514, [] { return EncodeDeleteHighScores(sampleScores(3, 3, 3)); },
         Golden(72).text(0, "scores").u16(64, 9).u32(68, 0x01020304)},
        {"PlayerRank", 0x0515, [] { return EncodePlayerRankRequest(8); }, Golden(8).u32(0, 8)},
        {"AddBuddyByName", 0x0517, [=] { return EncodeAddBuddyByName(addByName, "Apexline"); },
         Golden(116).u32(0, 5).text(4, "pal").text(37, "Apexline").u16(102, 1).u16(112, 2)},
        {"BuddyInfoById", 0x0518, [] { return EncodeBuddyInfoById(5, 6); }, Golden(112).u32(4, 5).u32(8, 6)},
        {"BuddyInfoByName", 0x0518, [=] { return EncodeBuddyInfoByName(5, long40.c_str(), name64.c_str()); },
         Golden(112).u16(0, 1).u32(4, 5).text(12, long40.substr(0, 31)).text(45, name64.substr(0, 63))},
        {"AccountInfoById", 0x0519, [] { return EncodeGameAccountInfoById(9); }, Golden(104).u32(100, 9)},
        {"AccountInfoByName", 0x0519, [] { return EncodeGameAccountInfoByName("Apexline", "racer"); },
         Golden(104).u16(0, 1).text(2, "Apexline").text(67, "racer")},
        {"LeaderBoard", 0x051A, [] { return EncodeLeaderBoardRequest({3, "laps", 0xA, 0xB, 0xC, 0xD, 1}); },
         Golden(80).u32(0, 3).text(4, "laps").u16(68, 0xA).u16(70, 0xC).u16(72, 0xB).u16(74, 0xD).u16(76, 1)},
        {"BugReport", 0x0521, [] { return EncodeBugReport(1, 2, "crash", "it broke"); },
         Golden(1104).u32(4, 1).u32(12, 2).text(16, "crash").text(80, "it broke")},
        {"FieldRanking", 0x0522, [] { return EncodeFieldRanking(4, "points", 5, 6); },
         Golden(80).u32(0, 4).text(4, "points").u16(70, 5).u16(72, 6)},
        {"SendMail", 0x0523, [] { return EncodeSendMail({7, recipients, "subj", "hi", 9}); },
         Golden(111).u32(0, 7).u32(8, 9).text(12, "subj").u16(92, 2).u16(94, 3).u32(96, 3).u32(100, 4)
             .text(104, "hi")},
        {"GetMail", 0x0524, [] { return EncodeGetMail(1, 2, 3); }, Golden(12).u32(0, 1).u32(4, 2).u16(8, 3)},
        {"DeleteMail", 0x0525, [] { return EncodeDeleteMail(1, 2); },
         Golden(12).u32(0, 2).raw(4, {0x00, 0x01, 0x00, 0x00}).u32(8, 1)},
        {"MailList", 0x0526, [] { return EncodeMailListRequest(1, 3); }, Golden(8).u32(0, 3).u32(4, 1)},
    };
    return cases;
}

// One test over the whole table: each row is cheap, and a process per row is not.
TEST(LoginRequest, EveryRequestMatchesItsGoldenBytes)
{
    // Each body is framed by RequestMessage::Build and compared with peers::loginMessage's framing
    // of the golden body, so the header and the body are checked together.
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        RequestMessage message;
        const WireBytes body = c.encode();
        ASSERT_TRUE(message.Build(c.id, body.data(), body.size()));
        const Bytes sent(message.Buffer(), message.Buffer() + message.Size());
        const Bytes expected = peers::loginMessage(c.id, c.expected);
        // On a mismatch, both messages are printed in hex so the differing offset can be read off.
        EXPECT_EQ(sent, expected) << "sent     " << hex(sent) << "\nexpected " << hex(expected);
    }
}

TEST(LoginRequest, LoginOfTwoCharacterTextsIs111Bytes)
{
    RequestMessage message;
    const WireBytes body = EncodeUserLogin("ab", "cd", "ef");
    ASSERT_TRUE(message.Build(0x0501, body.data(), body.size()));
    ASSERT_EQ(message.Size(), 111u);
    // The header holds the id 0x0501, then the total size 111 (0x006F), which counts the 4 header
    // bytes plus the 107-byte body.
    EXPECT_EQ(Bytes(message.Buffer(), message.Buffer() + 4), (Bytes{0x05, 0x01, 0x00, 0x6F}));
}

TEST(LoginRequest, MailTextIsCutTo2047CharactersAndItsZero)
{
    const std::string text(3000, 'x');
    static const uint32_t recipients[] = {3, 0};
    const WireBytes body = EncodeSendMail({7, recipients, "s", text.c_str(), 0});
    ASSERT_EQ(body.size(), 100u + 4u + 2048u);
    // The text length at offsets 94 and 95 is 0x0800, which is 2048: 2047 characters plus the
    // zero.
    EXPECT_EQ(body[94], 0x08);
    EXPECT_EQ(body[95], 0x00);
    EXPECT_EQ(body[100 + 2046], 'x');
    EXPECT_EQ(body[100 + 2047], 0);
}

TEST(LoginRequest, MailWithTooManyRecipientsForOneMessageIsNotBuilt)
{
    std::vector<uint32_t> recipients(17000, 1);
    recipients.push_back(0);
    // 17000 ids take 68000 bytes, more than the two-byte size in the header can count, so the
    // encoder returns an empty body.
    EXPECT_TRUE(EncodeSendMail({7, recipients.data(), "s", "t", 0}).empty());
}

TEST(LoginRequest, NullTextsAreSentEmpty)
{
    // Null texts leave their fields all zero, while the body keeps its full size.
    EXPECT_EQ(toBytes(EncodeUserLogin(nullptr, nullptr, nullptr)), Golden(107).bytes());
    EXPECT_EQ(toBytes(EncodeBugReport(0, 0, nullptr, nullptr)), Golden(1104).bytes());
}

}  // namespace
