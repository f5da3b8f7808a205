/*
 * Builds the request bodies of the login protocol and reads the bodies of its replies. Each
 * encoder starts from a zero-filled buffer of its body size and writes fields at fixed byte
 * offsets through BodyWriter, so any byte it does not write stays zero. Each decoder wraps the
 * received body in BodyReader and checks with holds that the bytes it needs are present before
 * reading any. It builds the result in a local and hands it to the output only at the end, so a
 * refused body leaves the output as it was. The high-score requests and their reply share countsOf
 * and writeHighScoreHead, and the counted-list replies share decodeCountedList.
 */
#include "VRXLogin/LoginMessages.h"

#include <algorithm>
#include <cstring>

#include "Common/VRXLib/Src/MsgHeader.h"

namespace {

// Every body starts all zero, so gaps between fields and fields left unwritten go out as zero
// bytes.
WireBytes zeroBody(size_t size) { return WireBytes(size, 0); }

// Returns the smaller of the two; for example, a count of 20 against a capacity of 16 gives 16.
template <typename T>
T clampCount(T count, T capacity) { return count < capacity ? count : capacity; }

// The counts of a high-score record, cut to what the record can hold.
struct HighScoreCounts {
    uint16_t integers, floats, strings;
};
// The encoders and DecodeHighScoreValues both take their counts from here, so they agree on how
// many fields there are and their loops never index past the record's arrays.
HighScoreCounts countsOf(const HighScoreRecord& record)
{
    return {clampCount<uint16_t>(record.integerCount, kHighScoreIntegerFields),
            clampCount<uint16_t>(record.floatCount, kHighScoreFloatFields),
            clampCount<uint16_t>(record.stringCount, kHighScoreStringFields)};
}

// Bytes 0 to 141 of a high-score record: the key, the counts and the field ids asked for.
void writeHighScoreHead(BodyWriter& out, const HighScoreRecord& record, HighScoreCounts counts)
{
    // Bytes 66 and 67 are never written and stay zero. The id regions start at 78, 110 and 126, so
    // 32 bytes are left for integer ids and 16 for float ids.
    out.text(0, 64, 63, record.serverName, sizeof record.serverName);
    out.u16(64, record.keyNumber);
    out.u32(68, record.gameUserId);
    out.u16(72, counts.integers);
    out.u16(74, counts.floats);
    out.u16(76, counts.strings);
    // Each id takes 2 bytes; the fourth integer id (i = 3) lands at 78 + 6 = 84.
    for (int i = 0; i < counts.integers; ++i) out.u16(78 + 2 * i, record.integerIds[i]);
    for (int i = 0; i < counts.floats; ++i) out.u16(110 + 2 * i, record.floatIds[i]);
    for (int i = 0; i < counts.strings; ++i) out.u16(126 + 2 * i, record.stringIds[i]);
}

// A counted list: the u32 count at offset 0 and that many records of `stride` bytes
// behind it, all of which must be present.
template <typename Record, typename ReadOne>
VRXSTATUS decodeCountedList(const uint8_t* body, size_t size, size_t stride, std::vector<Record>& out,
                            ReadOne readOne)
{
    BodyReader in(body, size);
    // The count's own 4 bytes must be present before it is read.
    if (!in.holds(0, 4)) return VRX_SHORT_READ;
    // The count is held in 64 bits, so count * stride is computed without wrapping even for a
    // count near 2^32.
    const uint64_t count = in.u32(0);
    // For example, a count of 3 with a stride of 48 needs bytes 4 to 147, so a body of at least
    // 148 bytes.
    if (!in.holds(4, count * stride)) return VRX_SHORT_READ;
    std::vector<Record> list;
    for (uint64_t i = 0; i < count; ++i) {
        Record record{};
        // Each record gets a reader limited to its own stride bytes; the third record (i = 2) of
        // stride 48 starts at 4 + 96 = 100.
        readOne(BodyReader(in.at(4 + i * stride), stride), record);
        list.push_back(record);
    }
    // The output changes only here, after every record has been read.
    out.swap(list);
    return VRX_OK;
}

// The short leader-board layout: opaque bytes up to 36, 16 integers at 36 to 99 and 8 floats at
// 100 to 131, ending at 132, the short stride. The full form reuses this and adds its texts from
// 132.
void readLeaderBoardHead(const BodyReader& in, LeaderBoardShortRecord& record)
{
    in.bytes(0, record.opaque, sizeof record.opaque);
    for (int i = 0; i < 16; ++i) record.integers[i] = in.u32(36 + 4 * i);
    for (int i = 0; i < 8; ++i) record.floats[i] = in.f32(100 + 4 * i);
}

}  // namespace

WireBytes EncodeVersionRequest(const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kVersionRequest);
    BodyWriter(body).fullText(0, 64, gameName);
    return body;
}

WireBytes EncodeUserLogin(const char* userName, const char* password, const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kUserLogin);
    BodyWriter out(body);
    // Each text gets a fixed slot: the user name at 0 to 32, the password at 33 to 41 and the game
    // name at 42 to 106, which ends exactly at the 107-byte body.
    out.text(0, 33, 32, userName);
    out.text(33, 9, 8, password);
    out.text(42, 65, 64, gameName);
    return body;
}

WireBytes EncodeGameLogin(uint32_t customerId, const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kGameLogin);
    BodyWriter out(body);
    out.u32(0, customerId);
    // The game name's slot ends at 69, so bytes 69 to 71 of the 72-byte body stay zero.
    out.text(4, 65, 64, gameName);
    return body;
}

WireBytes EncodeOneValue(uint32_t value)
{
    // Every caller of this encoder gets the same 4-byte body holding only the value.
    WireBytes body = zeroBody(LoginBody::kGameUserId);
    BodyWriter(body).u32(0, value);
    return body;
}

WireBytes EncodeNewGameAccount(uint32_t customerId, const PersonaRecord& persona, const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kNewGameAccount);
    BodyWriter out(body);
    out.u32(0, customerId);
    // Bytes 4 to 1291 of the persona as the game holds them: its numbers in host order.
    out.bytes(4, persona.gameUserName, sizeof persona.gameUserName);
    out.bytes(37, persona.unused37, sizeof persona.unused37);
    out.u32Host(40, persona.value1);
    out.u32Host(44, persona.value2);
    out.u32Host(48, persona.value3);
    out.u32Host(52, persona.value4);
    out.u32Host(56, persona.gameUserId);
    out.u16Host(60, persona.value5);
    out.bytes(62, persona.opaque62, sizeof persona.opaque62);
    out.u32Host(104, persona.value6);
    out.u32Host(108, persona.value7);
    out.bytes(112, persona.gameData, sizeof persona.gameData);
    // The persona copy ends at 1291, the game name fills 1292 to 1355, and the last 4 of the 1360
    // bytes stay zero.
    out.fullText(1292, 64, gameName);
    return body;
}

WireBytes EncodeUpdateGameAccount(const PersonaRecord& persona)
{
    WireBytes body = zeroBody(LoginBody::kPersonaRecord);
    BodyWriter out(body);
    // Unlike EncodeNewGameAccount, which writes its customerId argument, this form carries the
    // persona's own customerId at offset 0.
    out.u32(0, persona.customerId);
    out.bytes(4, persona.gameUserName, sizeof persona.gameUserName);
    out.bytes(37, persona.unused37, sizeof persona.unused37);
    out.u32(40, persona.value1);
    out.u32(44, persona.value2);
    out.u32(48, persona.value3);
    out.u32(52, persona.value4);
    out.u32(56, persona.gameUserId);
    out.u16(60, persona.value5);
    out.bytes(62, persona.opaque62, sizeof persona.opaque62);
    // These two travel in host order in this request only.
    out.u32Host(104, persona.value6);
    out.u32Host(108, persona.value7);
    out.bytes(112, persona.gameData, sizeof persona.gameData);
    return body;
}

WireBytes EncodeAddBuddy(const AddBuddyRecord& record)
{
    WireBytes body = zeroBody(LoginBody::kAddBuddy);
    BodyWriter out(body);
    out.u32(0, record.myGameUserId);
    out.u32(4, record.buddyGameUserId);
    const int16_t flags[6] = {record.isBuddy, record.dnd, record.dnb, record.noEntry, record.muteWhisper,
                              record.muteChat};
    // The cast keeps each flag's bit pattern, so -1 goes out as 0xFFFF. The six flags fill 8 to 19
    // of the 20-byte body.
    for (int i = 0; i < 6; ++i) out.u16(8 + 2 * i, static_cast<uint16_t>(flags[i]));
    return body;
}

WireBytes EncodeDeleteBuddy(uint32_t myGameUserId, uint32_t buddyGameUserId)
{
    WireBytes body = zeroBody(LoginBody::kDeleteBuddy);
    BodyWriter out(body);
    out.u32(0, myGameUserId);
    out.u32(4, buddyGameUserId);
    return body;
}

WireBytes EncodeGetHighScores(const HighScoreRecord& record)
{
    const HighScoreCounts counts = countsOf(record);
    // Any string field selects the 2288-byte body, which adds 16 string slots of 128 bytes after
    // byte 240. Without strings the 240-byte body is used. In a get request the value regions stay
    // zero.
    WireBytes body = zeroBody(counts.strings ? LoginBody::kHighScoreFull : LoginBody::kHighScoreShort);
    BodyWriter out(body);
    writeHighScoreHead(out, record, counts);
    return body;
}

WireBytes EncodePutHighScores(const HighScoreRecord& record)
{
    const HighScoreCounts counts = countsOf(record);
    WireBytes body = zeroBody(counts.strings ? LoginBody::kHighScoreFull : LoginBody::kHighScoreShort);
    BodyWriter out(body);
    writeHighScoreHead(out, record, counts);
    // Integer values take 144 to 207 and float values 208 to 239; the third integer (i = 2) is at
    // 152.
    for (int i = 0; i < counts.integers; ++i) out.u32(144 + 4 * i, record.integerValues[i]);
    for (int i = 0; i < counts.floats; ++i) out.f32(208 + 4 * i, record.floatValues[i]);
    // String i has a 128-byte slot at 240 + 128 * i; the second string (i = 1) starts at 368.
    for (int i = 0; i < counts.strings; ++i)
        out.text(240 + kHighScoreStringSize * i, kHighScoreStringSize, kHighScoreStringSize - 1,
                 record.stringValues[i], kHighScoreStringSize);
    return body;
}

WireBytes EncodeDeleteHighScores(const HighScoreRecord& record)
{
    WireBytes body = zeroBody(LoginBody::kHighScoreKey);
    BodyWriter out(body);
    // This is the head's key alone: the server name at 0 to 63, the key number at 64, zero at 66
    // and 67, and the user id at 68 to 71.
    out.text(0, 64, 63, record.serverName, sizeof record.serverName);
    out.u16(64, record.keyNumber);
    out.u32(68, record.gameUserId);
    return body;
}

WireBytes EncodePlayerRankRequest(uint32_t gameUserId)
{
    WireBytes body = zeroBody(LoginBody::kPlayerRankRequest);
    // Only the first 4 of the 8 bytes are written; bytes 4 to 7 stay zero.
    BodyWriter(body).u32(0, gameUserId);
    return body;
}

WireBytes EncodeAddBuddyByName(const AddBuddyByNameRecord& record, const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kAddBuddyByName);
    BodyWriter out(body);
    out.u32(0, record.myGameUserId);
    // The buddy name's slot is 4 to 36 and the game name's is 37 to 101, so the flags start at
    // 102.
    out.text(4, 33, 31, record.buddyName, sizeof record.buddyName);
    out.text(37, 65, 63, gameName);
    const int16_t flags[6] = {record.isBuddy, record.dnd, record.dnb, record.noEntry, record.muteWhisper,
                              record.muteChat};
    for (int i = 0; i < 6; ++i) out.u16(102 + 2 * i, static_cast<uint16_t>(flags[i]));
    return body;
}

WireBytes EncodeBuddyInfoById(uint32_t myGameUserId, uint32_t buddyGameUserId)
{
    WireBytes body = zeroBody(LoginBody::kBuddyInfoRequest);
    BodyWriter out(body);
    // The selector at offset 0 tells the two forms apart: 0 here with ids at 4 and 8, 1 in the
    // by-name form with names at 12 and 45.
    out.u16(0, 0);
    out.u32(4, myGameUserId);
    out.u32(8, buddyGameUserId);
    return body;
}

WireBytes EncodeBuddyInfoByName(uint32_t myGameUserId, const char* buddyName, const char* gameName)
{
    WireBytes body = zeroBody(LoginBody::kBuddyInfoRequest);
    BodyWriter out(body);
    out.u16(0, 1);
    out.u32(4, myGameUserId);
    out.text(12, 33, 31, buddyName);
    out.text(45, 65, 63, gameName);
    return body;
}

WireBytes EncodeGameAccountInfoById(uint32_t gameUserId)
{
    WireBytes body = zeroBody(LoginBody::kGameAccountInfoRequest);
    BodyWriter out(body);
    // With selector 0 only the id at 100 follows. The by-name form puts the game name at 2 to 66
    // and the user name at 67 to 99, just before that id's place.
    out.u16(0, 0);
    out.u32(100, gameUserId);
    return body;
}

WireBytes EncodeGameAccountInfoByName(const char* gameName, const char* gameUserName)
{
    WireBytes body = zeroBody(LoginBody::kGameAccountInfoRequest);
    BodyWriter out(body);
    out.u16(0, 1);
    out.text(2, 65, 64, gameName);
    out.text(67, 33, 31, gameUserName);
    return body;
}

WireBytes EncodeLeaderBoardRequest(const LeaderBoardRequest& request)
{
    WireBytes body = zeroBody(LoginBody::kLeaderBoardRequest);
    BodyWriter out(body);
    out.u32(0, request.value);
    out.fullText(4, 64, request.name);
    // On the wire the selectors go in the order A, C, B, D, not in the struct's order.
    out.u16(68, request.selectorA);
    out.u16(70, request.selectorC);
    out.u16(72, request.selectorB);
    out.u16(74, request.selectorD);
    out.u16(76, request.recordForm);
    return body;
}

WireBytes EncodeBugReport(uint32_t firstValue, uint32_t secondValue, const char* subject, const char* report)
{
    WireBytes body = zeroBody(LoginBody::kBugReport);
    BodyWriter out(body);
    // Bytes 0 to 3 and 8 to 11 are left zero.
    out.u32(4, firstValue);
    out.u32(12, secondValue);
    out.fullText(16, 64, subject);
    out.fullText(80, 1024, report);
    return body;
}

WireBytes EncodeFieldRanking(uint32_t value, const char* fieldName, uint16_t firstValue, uint16_t secondValue)
{
    WireBytes body = zeroBody(LoginBody::kFieldRanking);
    BodyWriter out(body);
    out.u32(0, value);
    out.fullText(4, 64, fieldName);
    // Bytes 68 and 69 stay zero between the name and the two values. Offset 76 is where
    // DecodeFieldRanking reads the rank of the reply.
    out.u16(70, firstValue);
    out.u16(72, secondValue);
    out.u32(76, 0);
    return body;
}

WireBytes EncodeSendMail(const MailDescription& mail)
{
    // A null text counts as empty but still takes its one terminator byte. The text is cut at 2047
    // characters, so textBytes is at most 2048.
    const size_t textLength = mail.text ? strnlen(mail.text, LoginBody::kMailTextLimit - 1) : 0;
    const size_t textBytes = textLength + 1;
    // Recipients are counted only while the message still fits, so the count and the
    // total length never wrap their 16 bits; a list that does not fit is refused.
    const size_t fixed = LoginBody::kMailHead + textBytes + 4;
    // For a text "hi": textLength 2, textBytes 3, fixed 96 + 3 + 4 = 103, and with two recipients
    // the body is 111 bytes.
    size_t recipients = 0;
    if (mail.recipients) {
        while (mail.recipients[recipients] != 0) {
            // Returns an empty body as soon as one more recipient would pass
            // kMaxMessageBodyLength, before anything is built.
            if (fixed + 4 * (recipients + 1) > kMaxMessageBodyLength) return {};
            ++recipients;
        }
    }
    const size_t size = fixed + 4 * recipients;
    WireBytes body = zeroBody(size);
    BodyWriter out(body);
    out.u32(0, mail.senderId);
    out.u32(4, 0);
    out.u32(8, mail.value);
    out.fullText(12, 80, mail.subject);
    // Both 16-bit fields hold values bounded above: the recipients by the size check and the text
    // bytes by 2048.
    out.u16(92, static_cast<uint16_t>(recipients));
    out.u16(94, static_cast<uint16_t>(textBytes));
    for (size_t i = 0; i < recipients; ++i) out.u32(96 + 4 * i, mail.recipients[i]);
    // The text goes after the recipients; with two recipients it starts at 104. Its terminator and
    // the trailing bytes stay zero from zeroBody.
    out.bytes(96 + 4 * recipients, mail.text, textLength);
    return body;
}

WireBytes EncodeGetMail(uint32_t userId, uint32_t mailId, uint16_t value)
{
    WireBytes body = zeroBody(LoginBody::kGetMail);
    BodyWriter out(body);
    out.u32(0, userId);
    out.u32(4, mailId);
    out.u16(8, value);
    return body;
}

WireBytes EncodeDeleteMail(uint32_t firstValue, uint32_t secondValue)
{
    WireBytes body = zeroBody(LoginBody::kDeleteMail);
    BodyWriter out(body);
    out.u32(0, secondValue);
    // Written big-endian as one u32, this constant gives the bytes 00 01 00 00.
    out.u32(4, 0x00010000);
    out.u32(8, firstValue);
    return body;
}

WireBytes EncodeMailListRequest(uint32_t firstValue, uint32_t thirdValue)
{
    WireBytes body = zeroBody(LoginBody::kMailListRequest);
    BodyWriter out(body);
    // The arguments go out in reverse order: the third value first, then the first.
    out.u32(0, thirdValue);
    out.u32(4, firstValue);
    return body;
}

VRXSTATUS DecodeVersionText(const uint8_t* body, size_t size, char (&out)[32])
{
    // At most 31 bytes are looked at, and fewer when the body is shorter, so strnlen never reads
    // past the body. A null body gives an empty text.
    const size_t used = std::min(size, LoginBody::kVersionText - 1);
    const size_t length = body ? strnlen(reinterpret_cast<const char*>(body), used) : 0;
    if (length) std::memcpy(out, body, length);
    // length is at most 31, so the terminator lands at out[31] at the latest.
    out[length] = '\0';
    return VRX_OK;
}

VRXSTATUS DecodePersonaRecord(const uint8_t* body, size_t size, PersonaRecord& out)
{
    BodyReader in(body, size);
    // The whole 1292-byte persona must be present; nothing is read from a shorter body.
    if (!in.holds(0, LoginBody::kPersonaRecord)) return VRX_SHORT_READ;
    PersonaRecord record{};
    record.customerId = in.u32(0);
    in.bytes(4, record.gameUserName, sizeof record.gameUserName);
    in.bytes(37, record.unused37, sizeof record.unused37);
    record.value1 = in.u32(40);
    record.value2 = in.u32(44);
    record.value3 = in.u32(48);
    record.value4 = in.u32(52);
    record.gameUserId = in.u32(56);
    record.value5 = in.u16(60);
    in.bytes(62, record.opaque62, sizeof record.opaque62);
    record.value6 = in.u32(104);
    record.value7 = in.u32(108);
    in.bytes(112, record.gameData, sizeof record.gameData);
    out = record;
    return VRX_OK;
}

VRXSTATUS DecodeBuddyRecord(const uint8_t* body, size_t size, BuddyRecord& out)
{
    BodyReader in(body, size);
    if (!in.holds(0, LoginBody::kBuddyRecord)) return VRX_SHORT_READ;
    BuddyRecord record{};
    record.buddyGameUserId = in.u32(0);
    in.bytes(4, record.gameUserName, sizeof record.gameUserName);
    // This reads the raw byte directly, which the holds check above covers.
    record.unused37 = body[37];
    // The seven 16-bit states take 38 to 51, the last bytes of the 52-byte record.
    for (int i = 0; i < 7; ++i) record.state[i] = in.u16(38 + 2 * i);
    out = record;
    return VRX_OK;
}

VRXSTATUS DecodeFollowingCount(const uint8_t* body, size_t size, uint32_t& count)
{
    BodyReader in(body, size);
    if (!in.holds(0, 4)) return VRX_SHORT_READ;
    count = in.u32(0);
    return VRX_OK;
}

VRXSTATUS DecodeHighScoreValues(const uint8_t* body, size_t size, HighScoreRecord& record)
{
    BodyReader in(body, size);
    const HighScoreCounts counts = countsOf(record);
    // Each value region is checked only when its count is nonzero; for example, 3 integers need
    // bytes 144 to 155.
    if ((counts.integers && !in.holds(144, 4 * counts.integers)) ||
        (counts.floats && !in.holds(208, 4 * counts.floats)) ||
        (counts.strings && !in.holds(240, kHighScoreStringSize * counts.strings)))
        return VRX_SHORT_READ;
    for (int i = 0; i < counts.integers; ++i) record.integerValues[i] = in.u32(144 + 4 * i);
    for (int i = 0; i < counts.floats; ++i) record.floatValues[i] = in.f32(208 + 4 * i);
    for (int i = 0; i < counts.strings; ++i) {
        char* text = record.stringValues[i];
        in.bytes(240 + kHighScoreStringSize * i, text, kHighScoreStringSize);
        // The last byte of each 128-byte slot is forced to zero, so a string that arrives
        // unterminated is cut at 127 characters.
        text[kHighScoreStringSize - 1] = '\0';
    }
    return VRX_OK;
}

VRXSTATUS DecodePlayerRank(const uint8_t* body, size_t size, uint32_t& rank)
{
    BodyReader in(body, size);
    // Bytes 0 to 3 are not read; only the rank at offset 4 is checked and used.
    if (!in.holds(4, 4)) return VRX_SHORT_READ;
    rank = in.u32(4);
    return VRX_OK;
}

VRXSTATUS DecodeFieldRanking(const uint8_t* body, size_t size, uint32_t& rank)
{
    BodyReader in(body, size);
    if (!in.holds(76, 4)) return VRX_SHORT_READ;
    rank = in.u32(76);
    return VRX_OK;
}

VRXSTATUS DecodeTopPlayers(const uint8_t* body, size_t size, std::vector<TopPlayerRecord>& out)
{
    return decodeCountedList(body, size, LoginBody::kTopPlayerRecord, out,
                             [](const BodyReader& in, TopPlayerRecord& record) {
                                 record.id = in.u32(0);
                                 in.bytes(4, record.opaque, sizeof record.opaque);
                                 record.value1 = in.u32(40);
                                 record.value2 = in.u32(44);
                             });
}

VRXSTATUS DecodeLeaderBoardShort(const uint8_t* body, size_t size, std::vector<LeaderBoardShortRecord>& out)
{
    return decodeCountedList(body, size, LoginBody::kLeaderBoardShort, out, readLeaderBoardHead);
}

VRXSTATUS DecodeLeaderBoardFull(const uint8_t* body, size_t size, std::vector<LeaderBoardRecord>& out)
{
    return decodeCountedList(body, size, LoginBody::kLeaderBoardFull, out,
                             [](const BodyReader& in, LeaderBoardRecord& record) {
                                 readLeaderBoardHead(in, record.head);
                                 in.bytes(132, record.texts, sizeof record.texts);
                             });
}

VRXSTATUS DecodeServerDataList(const uint8_t* body, size_t size, std::vector<ServerDataRecord>& out)
{
    return decodeCountedList(body, size, LoginBody::kServerDataRecord, out,
                             [](const BodyReader& in, ServerDataRecord& record) {
                                 record.value0 = in.u32(0);
                                 in.bytes(4, record.opaque4, sizeof record.opaque4);
                                 record.value70 = in.u16(70);
                                 for (int i = 0; i < 6; ++i) record.values72[i] = in.u16(72 + 2 * i);
                                 record.value84 = in.u16(84);
                                 in.bytes(86, record.opaque86, sizeof record.opaque86);
                                 for (int i = 0; i < 5; ++i) record.values88[i] = in.u32(88 + 4 * i);
                                 for (int i = 0; i < 4; ++i) record.values108[i] = in.u32(108 + 4 * i);
                                 in.bytes(124, record.opaque124, sizeof record.opaque124);
                             });
}

VRXSTATUS DecodeMail(const uint8_t* body, size_t size, ReceivedMail& out)
{
    BodyReader in(body, size);
    if (!in.holds(0, LoginBody::kMailHead)) return VRX_SHORT_READ;
    // The recipient count is a 16-bit field, so at most 65535 recipients are announced. The text's
    // offset is computed in 64 bits from it.
    const uint64_t recipients = in.u16(92);
    const uint64_t textBytes = in.u16(94);
    // The text length is checked against the 2048-byte limit before its place in the body is
    // checked.
    if (textBytes > LoginBody::kMailTextLimit) return VRX_SHORT_READ;
    // The text follows the recipients; with 2 recipients it starts at 96 + 8 = 104.
    const uint64_t textOffset = LoginBody::kMailHead + 4 * recipients;
    if (!in.holds(textOffset, textBytes)) return VRX_SHORT_READ;
    ReceivedMail mail;
    mail.senderId = in.u32(0);
    mail.value1 = in.u32(4);
    mail.value2 = in.u32(8);
    in.bytes(12, mail.subject, sizeof mail.subject);
    for (uint64_t i = 0; i < recipients; ++i) mail.recipients.push_back(in.u32(96 + 4 * i));
    const char* text = reinterpret_cast<const char*>(in.at(textOffset));
    // The text stops at its first zero byte, or after textBytes bytes when none is found.
    mail.text.assign(text, strnlen(text, textBytes));
    out = std::move(mail);
    return VRX_OK;
}

VRXSTATUS DecodeMailList(const uint8_t* body, size_t size, std::vector<uint32_t>& out)
{
    BodyReader in(body, size);
    if (!in.holds(0, 4)) return VRX_SHORT_READ;
    // All 4 bytes at offset 0 must be present, but only their first 16 bits are read as the count.
    // The ids follow from offset 4.
    const uint64_t count = in.u16(0);
    if (!in.holds(4, 4 * count)) return VRX_SHORT_READ;
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < count; ++i) ids.push_back(in.u32(4 + 4 * i));
    out.swap(ids);
    return VRX_OK;
}
