// Reply decoders: golden bodies decode field by field; hostile bodies give -107 and leave
// the output as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "LoginTestSupport.h"
#include "VRXLogin/LoginMessages.h"

namespace {

using logintest::Bytes;
using logintest::Golden;

// Filling with a known byte lets a comparison catch any write by a decoder, even one that writes
// zeros.
template <typename T>
T filledWith(uint8_t value)
{
    T record;
    std::memset(static_cast<void*>(&record), value, sizeof record);
    return record;
}

// Compares raw bytes, padding included, so equal means nothing in the object was written.
template <typename T>
bool sameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A decoder run on a body; true when the output is exactly what it was before the call.
struct Decoder {
    const char* name;
    // Returns the decoder's status and sets untouched to true only when the output is byte for
    // byte what it was before the call.
    std::function<VRXSTATUS(const Bytes&, bool& untouched)> run;
};

// Adapts decode(data, size, T&) to a Decoder. The record starts filled with 0xA5, and untouched is
// set when those bytes survive the call.
template <typename T, typename Decode>
Decoder recordDecoder(const char* name, Decode decode)
{
    return {name, [decode](const Bytes& body, bool& untouched) {
                const T before = filledWith<T>(0xA5);
                T out = before;
                const VRXSTATUS status = decode(body.data(), body.size(), out);
                untouched = sameBytes(out, before);
                return status;
            }};
}

// The list starts with one 0xA5 record, so a decoder that clears, appends to or overwrites the
// list counts as having touched it.
template <typename T, typename Decode>
Decoder listDecoder(const char* name, Decode decode)
{
    return {name, [decode](const Bytes& body, bool& untouched) {
                std::vector<T> out(1, filledWith<T>(0xA5));
                const VRXSTATUS status = decode(body.data(), body.size(), out);
                untouched = out.size() == 1 && sameBytes(out[0], filledWith<T>(0xA5));
                return status;
            }};
}

// 0xA5A5A5A5 is a sentinel that no zero body can decode to, so any write shows.
Decoder countDecoder(const char* name, VRXSTATUS (*decode)(const uint8_t*, size_t, uint32_t&))
{
    return {name, [decode](const Bytes& body, bool& untouched) {
                uint32_t value = 0xA5A5A5A5;
                const VRXSTATUS status = decode(body.data(), body.size(), value);
                untouched = value == 0xA5A5A5A5;
                return status;
            }};
}

Decoder mailDecoder()
{
    return {"Mail", [](const Bytes& body, bool& untouched) {
                ReceivedMail out;
                out.senderId = 77;
                out.text = "before";
                const VRXSTATUS status = DecodeMail(body.data(), body.size(), out);
                untouched = out.senderId == 77 && out.text == "before" && out.recipients.empty();
                return status;
            }};
}

Decoder mailListDecoder()
{
    return {"MailList", [](const Bytes& body, bool& untouched) {
                std::vector<uint32_t> out{77};
                const VRXSTATUS status = DecodeMailList(body.data(), body.size(), out);
                untouched = out == std::vector<uint32_t>{77};
                return status;
            }};
}

// The counts are set in the record before decoding, because the decoder fills only as many values
// as they ask for. Integers sit at 144 (16 × 4 = 64 bytes), floats at 208 (8 × 4 = 32) and strings
// at 240 (8 × 128 = 1024). This gives the valid sizes 208, 240 and 1264 used below.
Decoder highScoreDecoder(uint16_t integers, uint16_t floats, uint16_t strings)
{
    return {"HighScores", [=](const Bytes& body, bool& untouched) {
                HighScoreRecord before = filledWith<HighScoreRecord>(0xA5);
                before.integerCount = integers;
                before.floatCount = floats;
                before.stringCount = strings;
                HighScoreRecord out = before;
                const VRXSTATUS status = DecodeHighScoreValues(body.data(), body.size(), out);
                untouched = sameBytes(out, before);
                return status;
            }};
}

// A body that claims count records but holds only present records of stride bytes, all zero. For
// example, counted(3, 48, 2) is 100 bytes that claim three records.
Bytes counted(uint32_t count, size_t stride, size_t present)
{
    Golden g(4 + stride * present);
    g.u32(0, count);
    return g;
}

// One byte short of a valid body; this must be refused as a short read.
Bytes without_last(Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

struct HostileRow {
    std::string name;
    Decoder decoder;
    Bytes valid;  // decodes
    std::vector<Bytes> hostile;
};

std::vector<HostileRow> hostileRows()
{
    // A 96-byte head, two recipients (8 bytes) and a 3-byte text "hi" with its zero give 107
    // bytes. The recipient count is at 92 and the text length at 94.
    Golden mail(96 + 8 + 3);
    mail.u16(92, 2).u16(94, 3).text(104, "hi");
    // A text length of 2049 is refused even though the body holds all 2049 bytes.
    Golden mailLongL(96 + 2049);
    mailLongL.u16(94, 2049);
    // One recipient is present, but only 2 of the 3 claimed text bytes.
    Golden mailPast(96 + 4 + 2);
    mailPast.u16(92, 1).u16(94, 3);
    // Claims 65535 recipients in a 100-byte body.
    Golden mailManyRecipients(100);
    mailManyRecipients.u16(92, 0xFFFF).u16(94, 1);

    auto small = [](size_t n) { return Bytes(n, 0); };
    // Each valid body is exactly the size its decoder needs. Lists are counted bodies whose count
    // matches what is present, and hostile list bodies claim one more record or 0xFFFFFFFF
    // records. A full leader board with the 132-byte short stride must also be refused. A mail
    // list keeps a u16 count at 0 and ids from 4, so 12 bytes hold 2 ids and a count of 3 needs
    // 16.
    std::vector<HostileRow> rows = {
        {"Persona", recordDecoder<PersonaRecord>("Persona", DecodePersonaRecord), small(1292), {}},
        {"Buddy", recordDecoder<BuddyRecord>("Buddy", DecodeBuddyRecord), small(52), {}},
        {"Customer", recordDecoder<CustomerRecord>("Customer", DecodeCustomerRecordFull), small(1000), {}},
        {"FollowingCount", countDecoder("FollowingCount", DecodeFollowingCount), small(4), {}},
        {"PlayerRank", countDecoder("PlayerRank", DecodePlayerRank), small(8), {}},
        {"FieldRanking", countDecoder("FieldRanking", DecodeFieldRanking), small(80), {}},
        {"HighScoresInts", highScoreDecoder(16, 0, 0), small(144 + 64), {}},
        {"HighScoresFloats", highScoreDecoder(0, 8, 0), small(208 + 32), {}},
        {"HighScoresStrings", highScoreDecoder(0, 0, 8), small(240 + 1024), {}},
        {"TopPlayers", listDecoder<TopPlayerRecord>("TopPlayers", DecodeTopPlayers), counted(2, 48, 2),
         {counted(3, 48, 2), counted(0xFFFFFFFF, 48, 2)}},
        {"LeaderBoardShort", listDecoder<LeaderBoardShortRecord>("LeaderBoardShort", DecodeLeaderBoardShort),
         counted(2, 132, 2), {counted(3, 132, 2), counted(0xFFFFFFFF, 132, 2)}},
        {"LeaderBoardFull", listDecoder<LeaderBoardRecord>("LeaderBoardFull", DecodeLeaderBoardFull),
         counted(1, 1156, 1), {counted(2, 1156, 1), counted(0xFFFFFFFF, 1156, 1), counted(1, 132, 1)}},
        {"ServerData", listDecoder<ServerDataRecord>("ServerData", DecodeServerDataList), counted(2, 456, 2),
         {counted(3, 456, 2), counted(0xFFFFFFFF, 456, 2)}},
        {"Mail", mailDecoder(), mail, {mailLongL, mailPast, mailManyRecipients}},
        {"MailList", mailListDecoder(), Golden(12).u16(0, 2), {Golden(12).u16(0, 3), Golden(8).u16(0, 0xFFFF)}},
    };
    return rows;
}

// The valid body must change the output and return VRX_OK. Every hostile body must return
// VRX_SHORT_READ and leave the output exactly as it was.
TEST(LoginReplyHostile, EveryDecoderRefusesWhatItsBodyDoesNotHold)
{
    for (const HostileRow& row : hostileRows()) {
        SCOPED_TRACE(row.name);
        bool untouched = true;
        EXPECT_EQ(row.decoder.run(row.valid, untouched), VRX_OK);
        EXPECT_FALSE(untouched) << "a valid body changes the output";

        std::vector<Bytes> hostile = row.hostile;
        hostile.push_back(without_last(row.valid));
        // Adds the empty body and bodies of 1 to 3 zero bytes, but only those shorter than the
        // valid body.
        for (size_t size = 0; size < 4 && size < row.valid.size(); ++size) hostile.push_back(Bytes(size, 0));
        for (size_t i = 0; i < hostile.size(); ++i) {
            SCOPED_TRACE("hostile body " + std::to_string(i) + " of " + std::to_string(hostile[i].size()) + " bytes");
            // Reset to false, so a run that never sets it fails the check below.
            untouched = false;
            EXPECT_EQ(row.decoder.run(hostile[i], untouched), VRX_SHORT_READ);
            EXPECT_TRUE(untouched);
        }
    }
}

TEST(LoginReply, PersonaAndBuddyRecordsConvertTheirNumbers)
{
    Golden persona(1292);
    // The four values at 40 to 52 are 2, 3, 4 and 5, which add up to 14.
    persona.u32(0, 1).text(4, "racer").u32(40, 2).u32(44, 3).u32(48, 4).u32(52, 5).u32(56, 6).u16(60, 7);
    // gameData[1179] is read from byte 1291, so gameData starts at offset 112 (1291 − 1179).
    persona.raw(62, {0xAB}).u32(104, 8).u32(108, 9).raw(1291, {0xCD});
    PersonaRecord p{};
    ASSERT_EQ(DecodePersonaRecord(persona.bytes().data(), 1292, p), VRX_OK);
    EXPECT_EQ(p.customerId, 1u);
    EXPECT_STREQ(p.gameUserName, "racer");
    EXPECT_EQ(p.value1 + p.value2 + p.value3 + p.value4, 14u);
    EXPECT_EQ(p.gameUserId, 6u);
    EXPECT_EQ(p.value5, 7);
    EXPECT_EQ(p.opaque62[0], 0xAB);
    EXPECT_EQ(p.value6, 8u);
    EXPECT_EQ(p.value7, 9u);
    EXPECT_EQ(p.gameData[1179], 0xCD);

    Golden buddy(52);
    buddy.u32(0, 0x01020304).text(4, "pal");
    // Seven u16 states from offset 38: 38, 40, …, 50, ending at the record's size of 52.
    for (int i = 0; i < 7; ++i) buddy.u16(38 + 2 * i, static_cast<uint16_t>(i + 1));
    BuddyRecord b{};
    ASSERT_EQ(DecodeBuddyRecord(buddy.bytes().data(), 52, b), VRX_OK);
    EXPECT_EQ(b.buddyGameUserId, 0x01020304u);
    EXPECT_STREQ(b.gameUserName, "pal");
    EXPECT_EQ(b.state[0], 1);
    EXPECT_EQ(b.state[6], 7);
}

TEST(LoginReply, ListsConvertEveryRecord)
{
    Golden top(4 + 48);
    top.u32(0, 1).u32(4, 0x11).raw(8, {0x99}).u32(44, 0x22).u32(48, 0x33);
    std::vector<TopPlayerRecord> players;
    ASSERT_EQ(DecodeTopPlayers(top.bytes().data(), top.bytes().size(), players), VRX_OK);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].id, 0x11u);
    EXPECT_EQ(players[0].opaque[0], 0x99);
    EXPECT_EQ(players[0].value1, 0x22u);
    EXPECT_EQ(players[0].value2, 0x33u);

    Golden board(4 + 1156);
    // Each record has a 132-byte head followed by texts. The integers run from head offset 36 to
    // 96 (16 × 4), and the float from 100. 0x3FC00000 is the IEEE 754 bit pattern of 1.5.
    board.u32(0, 1).raw(4, {0x42}).u32(4 + 36, 0x10).u32(4 + 96, 0x1F).u32(4 + 100, 0x3FC00000).text(4 + 132, "first");
    std::vector<LeaderBoardRecord> full;
    ASSERT_EQ(DecodeLeaderBoardFull(board.bytes().data(), board.bytes().size(), full), VRX_OK);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].head.opaque[0], 0x42);
    EXPECT_EQ(full[0].head.integers[0], 0x10u);
    EXPECT_EQ(full[0].head.integers[15], 0x1Fu);
    EXPECT_EQ(full[0].head.floats[0], 1.5f);
    EXPECT_STREQ(full[0].texts[0], "first");

    // A short leader board of count 0 carries only its count.
    std::vector<LeaderBoardShortRecord> empty(3);
    ASSERT_EQ(DecodeLeaderBoardShort(Golden(4).bytes().data(), 4, empty), VRX_OK);
    EXPECT_TRUE(empty.empty());

    Golden servers(4 + 456);
    // Offsets follow from the array bases. values72[5] is at 72 + 5 × 2 = 82, values108[3] at 108
    // + 3 × 4 = 120, and opaque124[331] at 124 + 331 = 455, the record's last byte.
    servers.u32(0, 1).u32(4, 0xA).raw(8, {0x5A}).u16(4 + 70, 0xB).u16(4 + 82, 0xC).u16(4 + 84, 0xD);
    servers.u32(4 + 88, 0xE).u32(4 + 120, 0xF).raw(4 + 455, {0x66});
    std::vector<ServerDataRecord> data;
    ASSERT_EQ(DecodeServerDataList(servers.bytes().data(), servers.bytes().size(), data), VRX_OK);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].value0, 0xAu);
    EXPECT_EQ(data[0].opaque4[0], 0x5A);
    EXPECT_EQ(data[0].value70, 0xB);
    EXPECT_EQ(data[0].values72[5], 0xC);
    EXPECT_EQ(data[0].value84, 0xD);
    EXPECT_EQ(data[0].values88[0], 0xEu);
    EXPECT_EQ(data[0].values108[3], 0xFu);
    EXPECT_EQ(data[0].opaque124[331], 0x66);
}

TEST(LoginReply, MailAndMailIds)
{
    Golden body(96 + 8 + 3);
    // The mail head holds the sender at 0, two values at 4 and 8, and the subject at 12. The
    // recipient and text counts are at 92 and 94, recipients run from 96, and the text follows
    // them at 104.
    body.u32(0, 42).u32(4, 1).u32(8, 2).text(12, "subject").u16(92, 2).u16(94, 3).u32(96, 5).u32(100, 6);
    body.text(104, "hi");
    ReceivedMail mail;
    ASSERT_EQ(DecodeMail(body.bytes().data(), body.bytes().size(), mail), VRX_OK);
    EXPECT_EQ(mail.senderId, 42u);
    EXPECT_EQ(mail.value1, 1u);
    EXPECT_EQ(mail.value2, 2u);
    EXPECT_STREQ(mail.subject, "subject");
    EXPECT_EQ(mail.recipients, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(mail.text, "hi");

    Golden ids(12);
    // The id count is a u16 at offset 0, and the ids start at offset 4, not 2.
    ids.u16(0, 2).u32(4, 0x10).u32(8, 0x20);
    std::vector<uint32_t> list;
    ASSERT_EQ(DecodeMailList(ids.bytes().data(), 12, list), VRX_OK);
    EXPECT_EQ(list, (std::vector<uint32_t>{0x10, 0x20}));
}

TEST(LoginReply, HighScoreValuesOnlyAsAsked)
{
    HighScoreRecord record{};
    record.integerCount = 1;
    record.floatCount = 1;
    record.stringCount = 1;
    record.integerValues[1] = 99;
    Golden body(240 + 256);
    // The first string slot is 128 'x' bytes with no zero, and "second" sits in the second slot at
    // 240 + 128 = 368.
    body.u32(144, 7).u32(148, 8).u32(208, 0x40000000).fill(240, 128, 'x').text(368, "second");
    ASSERT_EQ(DecodeHighScoreValues(body.bytes().data(), body.bytes().size(), record), VRX_OK);
    EXPECT_EQ(record.integerValues[0], 7u);
    // Only one integer was asked for, so the value already in slot 1 is kept.
    EXPECT_EQ(record.integerValues[1], 99u);
    EXPECT_EQ(record.floatValues[0], 2.0f);
    // The 128-byte slot is cut to 127 characters plus a terminator.
    EXPECT_EQ(std::string(record.stringValues[0]), std::string(127, 'x'));
    // The string count is 1, so the second slot stays zero despite "second" being in the body.
    EXPECT_EQ(record.stringValues[1][0], 0);
}

TEST(LoginReply, VersionTextIsAlwaysTerminated)
{
    struct Case {
        Bytes body;
        const char* expected;
    };
    // Forty '9' bytes become 31 nines plus a terminator. Two bytes give "7.", and an empty body
    // gives an empty text rather than leaving the 'Z' fill.
    const Case cases[] = {
        {Golden(32).text(0, "1.2.3.4"), "1.2.3.4"},
        {Golden(40).fill(0, 40, '9'), "9999999999999999999999999999999"},
        {Bytes{'7', '.'}, "7."},
        {Bytes{}, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(DecodeVersionText(c.body.data(), c.body.size(), out), VRX_OK);
        EXPECT_STREQ(out, c.expected);
    }
}

}  // namespace
