/*
 * Checks the message codec byte for byte in three directions. Compress turns a host-layout command
 * record into a wire message. CompressGameMessage frames game data by the class of its opcode.
 * UnCompress turns a wire event back into a host record. Each direction is a table of named cases
 * run by a value-parameterised gtest suite, with expected bytes built by the golden helpers.
 * Failing cases are matched against the codec's error constants by string. The decoding side also
 * gets truncated bodies, counts and strides the bytes cannot back, broken framing and trailing
 * bytes, and must refuse each with kBadBody.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "GoldenRecords.h"
#include "VRXDll/CommandCodec.h"

namespace {

using namespace wire;
using namespace golden;

// Renders bytes as lowercase hex pairs, each followed by a space, so a failed EXPECT_EQ shows
// where two messages part. For example {0x1b, 0x59} becomes "1b 59 ".
std::string Dump(const Bytes& bytes)
{
    // Indexed by the high nibble (b >> 4) and the low nibble (b & 15), so every byte value maps to
    // exactly two characters.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// Copies the finished message out of the codec's buffer, from its first header byte up to
// message.length. That span covers the 4-byte header (opcode, then total length) and the body.
Bytes MessageBytes(const MsgPack::CodecResult& result, const cMessage& message)
{
    // A failed result is treated as having no buffer, so it yields an empty Bytes instead of
    // reading through it.
    if (!result)
        return {};
    return Bytes(result.buffer.get(), result.buffer.get() + message.length);
}

// ---------------------------------------------------------------------------------------
// Client commands: Compress against bytes written from the command table.

struct CommandCase {
    // Unique and identifier-safe, because INSTANTIATE_TEST_SUITE_P below uses it as the test name.
    const char* name;
    uint16_t opcode;
    // Host-layout record bytes as the caller passes them to Compress. An empty vector is passed as
    // a null pointer with size 0.
    Bytes record;  // empty: no record
    // The whole wire message, header included. For example "01 01 00 08 ..." is opcode 0x101 with
    // a total length of 8.
    Bytes expected;
};

// Test names in listings: the case name rather than the bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// A file-data record holding three bytes in chunk 2. The case expects the whole data field on the
// wire, zero-filled past "abc" (997 zero bytes), before the byte count.
Bytes FileDataImage()
{
    return Image<FileDataRecord>([](FileDataRecord& r) {
        r.chunkNumber = 2;
        Put(r.data, Raw("abc"));
        r.byteCount = 3;
    });
}

// Builds the record for opcode 0x10A with comm id 4 and the host text copied in without a
// terminating zero once it is as long as the field.
Bytes StartGameServerImage(const char* host)
{
    return Image<StartGameServerRecord>([&](StartGameServerRecord& r) {
        r.commId = 4;
        // min() keeps a long host inside the field. The 19-character case then fills the field
        // without a zero, and the encoder must still send only 15 characters and a zero.
        std::memcpy(r.host, host, std::min(std::strlen(host), sizeof r.host));
    });
}

// The success table for Compress. The cases pair host-order Word records with big-endian wire
// words; for example, LocateUser's Word(99) goes out as "00 00 00 63" in an 8-byte message.
std::vector<CommandCase> CommandCases()
{
    // Details visible in the bytes below. Record-less and header-only commands are 4 bytes ("01 0f
    // 00 04"). ChannelDenied drops a record it is given. ChannelGranted's 7001 is "00 00 1b 59".
    // The fourth word of the slot request travels as 16 bits, so 0x122 is 18 bytes long.
    return {
        {"Login", 0x100, LoginImage(), Message(0x100, LoginWire())},
        {"Attach", 0x301, LoginImage(), Message(0x301, LoginWire())},
        {"GetUserList", 0x101, Word(7), Hex("01 01 00 08 00 00 00 07")},
        {"LogOffServerSendsTheOwnUserId", 0x104, UserAImage(), Hex("01 04 00 08 01 02 03 04")},
        {"CloseCommChannel", 0x105, Word(5), Hex("01 05 00 08 00 00 00 05")},
        {"GetClientCount", 0x107, Word(6), Hex("01 07 00 08 00 00 00 06")},
        {"GetServerInfo", 0x10C, Word(0x11223344), Hex("01 0c 00 08 11 22 33 44")},
        {"GetReadyList", 0x10E, Word(8), Hex("01 0e 00 08 00 00 00 08")},
        {"SendServerList", 0x10F, Word(1), Hex("01 0f 00 08 00 00 00 01")},
        {"SendServerListWithoutRecord", 0x10F, {}, Hex("01 0f 00 04")},
        {"EnableFilter", 0x119, Word(2), Hex("01 19 00 08 00 00 00 02")},
        {"EnableFilterWithoutRecord", 0x119, {}, Hex("01 19 00 04")},
        {"SlotListRequest", 0x123, Word(4), Hex("01 23 00 08 00 00 00 04")},
        {"LocateUser", 0x118, Word(99), Hex("01 18 00 08 00 00 00 63")},
        {"SetMyUserData", 0x103, UserAImage(), Message(0x103, UserAWire())},
        {"SendSkuRegistry", 0x11E, UserBImage(), Message(0x11E, UserBWire())},
        {"OpenCommChannel", 0x106, ChannelImage(), Message(0x106, ChannelWire())},
        {"OpenCommChannelSendsNoLocalState", 0x106, ChannelImageWithLocalState(),
         Message(0x106, ChannelWire())},
        {"GetHeartbeatTimeout", 0x112, ChannelImage(), Message(0x112, ChannelWire())},
        {"GetHeartbeatTimeoutWithoutRecord", 0x112, {}, Hex("01 12 00 04")},
        {"SetChannelData", 0x113, ChannelUpdateImage(), Message(0x113, ChannelWire())},
        {"StartGame", 0x108,
         Image<StartGameBody>([](StartGameBody& r) {
             r.commId = 3;
             r.startFlag = 1;
         }),
         Hex("01 08 00 0a 00 00 00 03 00 01")},
        {"ReadyForGame", 0x109, ReadyImage(5, 9, 1, 0),
         Hex("01 09 00 10 00 00 00 05 00 00 00 09 00 01 00 00")},
        {"StartGameServer", 0x10A, StartGameServerImage("10.1.2.3"),
         Message(0x10A, Cat({B32(4), Text("10.1.2.3")}))},
        {"StartGameServerHostFillsItsField", 0x10A, StartGameServerImage("0123456789abcdefXYZ"),
         Message(0x10A, Cat({B32(4), Text("0123456789abcde")}))},
        {"SetCommFlags", 0x10D, Cat({Word(5), Word(0x4020)}),
         Hex("01 0d 00 0c 00 00 00 05 00 00 40 20")},
        {"BootUserFromChannel", 0x117, Cat({Word(5), Word(9)}),
         Hex("01 17 00 0c 00 00 00 05 00 00 00 09")},
        {"UdpChannelResult", 0x125, Cat({Word(5), Word(1)}),
         Hex("01 25 00 0c 00 00 00 05 00 00 00 01")},
        {"ChannelDenied", 0x213, {}, Hex("02 13 00 04")},
        {"ChannelDeniedIgnoresARecord", 0x213, Word(5), Hex("02 13 00 04")},
        {"ChannelGranted", 0x214, Cat({Word(5), Word(7001)}),
         Hex("02 14 00 0c 00 00 00 05 00 00 1b 59")},
        {"ConditionalGrant", 0x215, Cat({Word(6), Word(7002)}),
         Hex("02 15 00 0c 00 00 00 06 00 00 1b 5a")},
        {"Heartbeat", 0x217, {}, Hex("02 17 00 04")},
        {"Ack", 0x207, {}, Hex("02 07 00 04")},
        {"SendRiffList", 0x302, {}, Hex("03 02 00 04")},
        {"SendGameServersList", 0x309, {}, Hex("03 09 00 04")},
        {"SendStatistics", 0x30B, {}, Hex("03 0b 00 04")},
        {"DisableFilter", 0x11A, {}, Hex("01 1a 00 04")},
        {"SleepServer", 0x11B, {}, Hex("01 1b 00 04")},
        {"WakeServer", 0x11C, {}, Hex("01 1c 00 04")},
        // Bodies of the house rule (words as "l", texts as "p").
        {"KickUser", 0x201, Word(41), Hex("02 01 00 08 00 00 00 29")},
        {"MonitorMessage", 0x305, Cat({Half(0), Raw("hi there")}),
         Message(0x305, Cat({B16(0), Text("hi there")}))},
        {"MonitorMessageStopsAtItsZero", 0x305, Cat({Half(2), Raw("ok"), Fill(3, 0)}),
         Message(0x305, Cat({B16(2), Text("ok")}))},
        {"SetCommChannelRate", 0x110, Cat({Word(5), Word(250), Word(0x3400)}),
         Hex("01 10 00 10 00 00 00 05 00 00 00 fa 00 00 34 00")},
        {"SetHeartbeatTimeout", 0x111, Word(90), Hex("01 11 00 08 00 00 00 5a")},
        {"TerminateGameServer", 0x11D, Word(3), Hex("01 1d 00 08 00 00 00 03")},
        {"RestartRoomServer", 0x30A, Word(1), Hex("03 0a 00 08 00 00 00 01")},
        {"FileStart", 0x114,
         Image<FileStartRecord>([](FileStartRecord& r) {
             Put(r.fileName, "track.dat");
             r.fileSize = 1234;
         }),
         Message(0x114, Cat({Text("track.dat"), B32(1234)}))},
        {"FileCompleted", 0x116,
         Image<FileStartRecord>([](FileStartRecord& r) {
             Put(r.fileName, "track.dat");
             r.fileSize = 1234;
         }),
         Message(0x116, Cat({Text("track.dat"), B32(1234)}))},
        {"FileData", 0x115, FileDataImage(),
         Message(0x115, Cat({B32(2), Raw("abc"), Fill(997, 0), B32(3)}))},
        {"SlotRequest", 0x122, Cat({Word(5), Word(2), Word(0), Word(1)}),
         Hex("01 22 00 12 00 00 00 05 00 00 00 02 00 00 00 00 00 01")},
        {"FreeSlot", 0x122, Cat({Word(5), Word(0), Word(0), Word(0)}),
         Hex("01 22 00 12 00 00 00 05 00 00 00 00 00 00 00 00 00 00")},
    };
}

// One instance of MatchesTheTable per CommandCase, named after the case.
class CompressCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CompressCommand, MatchesTheTable)
{
    const CommandCase& c = GetParam();
    cMessage message;
    // The record pointer is null exactly when the case has no record, which is how the record-less
    // rows exercise the no-record path.
    const MsgPack::CodecResult result =
        MsgPack::Compress(message, c.opcode, c.record.empty() ? nullptr : c.record.data(),
                          c.record.size());
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(message.opcode, c.opcode);
    EXPECT_EQ(message.length, c.expected.size());
    EXPECT_EQ(Dump(MessageBytes(result, message)), Dump(c.expected));
    // The body pointer lies inside the codec buffer just past the 4-byte header, and is null for a
    // header-only message of length 4.
    EXPECT_EQ(message.body, message.length > 4 ? result.buffer.get() + 4 : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, CompressCommand, ::testing::ValuesIn(CommandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A Compress call that must fail, and the error constant it must report.
struct CommandFailure {
    const char* name;
    uint16_t opcode;
    Bytes record;
    const char* error;
};

void PrintTo(const CommandFailure& c, std::ostream* out)
{
    *out << c.name;
}

// Names repeat across opcodes here, so the suite below appends the opcode to keep test names
// unique.
std::vector<CommandFailure> CommandFailures()
{
    std::vector<CommandFailure> cases;
    // These opcodes are refused as unsupported whether or not a record comes with them.
    for (uint16_t opcode : {0x102, 0x10B, 0x11F, 0x121, 0x124}) {
        cases.push_back({"Unsupported", opcode, {}, MsgPack::kUnsupportedCompressOpcode});
        cases.push_back({"UnsupportedWithRecord", opcode, Word(1), MsgPack::kUnsupportedCompressOpcode});
    }
    // Header-only commands given a record are refused as invalid, unlike ChannelDenied in the
    // success table, which ignores its record.
    cases.push_back({"HeartbeatWithRecord", 0x217, Word(1), MsgPack::kInvalidCompressOpcode});
    cases.push_back({"SendRiffListWithRecord", 0x302, Word(1), MsgPack::kInvalidCompressOpcode});
    cases.push_back({"UnknownOpcodeWithRecord", 0x777, Word(1), MsgPack::kInvalidCompressOpcode});
    // Game opcodes are refused by Compress even when they have a class (0x89); their framing
    // belongs to CompressGameMessage.
    cases.push_back({"GameTypeWithoutClass", 0x88, {}, MsgPack::kInvalidCompressOpcode});
    cases.push_back({"GameOpcodesHaveTheirOwnFraming", 0x89, Word(1), MsgPack::kInvalidCompressOpcode});
    // Each length is one byte short of what its layout reads. For example, three bytes cannot
    // supply the word of 0x101.
    cases.push_back({"WordFromThreeBytes", 0x101, Bytes(3, 1), MsgPack::kRecordTooShort});
    cases.push_back({"UserRecordTooShort", 0x103, Bytes(191, 1), MsgPack::kRecordTooShort});
    cases.push_back({"ChannelRecordTooShort", 0x106, Bytes(407, 1), MsgPack::kRecordTooShort});
    cases.push_back({"LoginRecordTooShort", 0x100, Bytes(200, 1), MsgPack::kRecordTooShort});
    cases.push_back({"FileDataTooShort", 0x115, Bytes(1007, 1), MsgPack::kRecordTooShort});
    cases.push_back({"MonitorMessageWithoutValue", 0x305, Bytes(1, 0), MsgPack::kRecordTooShort});
    // 2 + 4 + 65,526 characters + zero = 65,533 bytes of body.
    cases.push_back({"MonitorMessageTooLongForOneMessage", 0x305,
                     Cat({Half(0), Fill(65526, 'x')}), MsgPack::kBodyTooLong});
    // The 65,526-character case gives a body of 65,533 bytes plus a 4-byte header, which is 65,537
    // in total. That is past the 16-bit length field, hence kBodyTooLong.
    return cases;
}

class CompressFailure : public ::testing::TestWithParam<CommandFailure> {};

// The error is checked for non-null before EXPECT_STREQ so that a missing message fails clearly.
TEST_P(CompressFailure, BuildsNothingAndSaysWhy)
{
    const CommandFailure& c = GetParam();
    cMessage message;
    const MsgPack::CodecResult result =
        MsgPack::Compress(message, c.opcode, c.record.empty() ? nullptr : c.record.data(),
                          c.record.size());
    EXPECT_FALSE(result);
    ASSERT_NE(result.error, nullptr);
    EXPECT_STREQ(result.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Commands, CompressFailure, ::testing::ValuesIn(CommandFailures()),
                         [](const auto& info) {
                             // Holds "_" plus up to four hex digits of a 16-bit opcode and the
                             // zero, for example "_10B".
                             char suffix[16];
                             std::snprintf(suffix, sizeof suffix, "_%X", info.param.opcode);
                             return std::string(info.param.name) + suffix;
                         });

// Sets the upper bound for the failure case above: 65,524 characters give a body of 65,531 bytes
// and a total of exactly 65,535.
TEST(Compress, LongestMonitorMessageFillsTheSixteenBitLength)
{
    // 2 + 4 + 65,524 characters + zero = 65,531 bytes of body: the largest message.
    const Bytes record = Cat({Half(0), Fill(65524, 'x')});
    cMessage message;
    const MsgPack::CodecResult result = MsgPack::Compress(message, 0x305, record.data(), record.size());
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(message.length, 0xFFFF);
    // Opcode 03 05, length ff ff, the 16-bit value 00 00, then the text length 0x0000fff5 =
    // 65,525. That length counts the 65,524 characters plus their zero.
    EXPECT_EQ(Bytes(result.buffer.get(), result.buffer.get() + 10), Hex("03 05 ff ff 00 00 00 00 ff f5"));
}

// Each expected text is one shorter than its field (31, 63, 15), so the encoder keeps a byte for
// the zero. The 64 bytes of userData are sent raw, and reserved never reaches the wire.
TEST(Compress, TextFieldsWithoutTheirZeroAreCutInsideTheField)
{
    // Every text field of the user record filled to the brim: nothing past a field is
    // read, each goes out as capacity - 1 characters and a zero.
    const Bytes record = Image<UserRecord>([](UserRecord& r) {
        r.userId = 1;
        std::memset(r.userName, 'n', sizeof r.userName);
        std::memset(r.machineName, 'm', sizeof r.machineName);
        std::memset(r.userData, 'd', sizeof r.userData);
        std::memset(r.address, 'a', sizeof r.address);
        std::memset(r.reserved, 'r', sizeof r.reserved);
    });
    // A fresh message per call; a failure leaves this test without a buffer to compare.
    cMessage message;
    const MsgPack::CodecResult result = MsgPack::Compress(message, 0x103, record.data(), record.size());
    ASSERT_TRUE(result) << result.error;
    const Bytes expected =
        Message(0x103, Cat({B32(1), Text(std::string(31, 'n')), Text(std::string(63, 'm')),
                            Fill(64, 'd'), Text(std::string(15, 'a'))}));
    EXPECT_EQ(Dump(MessageBytes(result, message)), Dump(expected));
}

// ---------------------------------------------------------------------------------------
// Game messages.

struct GameCase {
    const char* name;
    uint16_t opcode;
    Bytes data;
    Bytes expected;  // empty: expect failure with error
    const char* error;
};

void PrintTo(const GameCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every case is framed with sender 41 and comm id 3, which appear as the first two big-endian
// words of each expected message.
std::vector<GameCase> GameCases()
{
    // Three classes show in the bytes. Channel opcodes (0x89, 0x8E) carry only the payload. List
    // opcodes (0x8F, 0x92, 0x90) convert a count word and that many user words before the payload.
    // One-user opcodes (0x93, 0x87) convert a single target word. A count the data cannot cover,
    // such as 0xFFFFFFFF, is kRecordTooShort and not an overread.
    return {
        {"ChannelMessage", 0x89, Raw("hello"),
         Message(0x89, Cat({B32(41), B32(3), Raw("hello")})), nullptr},
        {"ChannelMessageWithoutPayload", 0x8E, {}, Message(0x8E, Cat({B32(41), B32(3)})), nullptr},
        {"ListMessage", 0x8F, Cat({Word(2), Word(9), Word(10), Raw("hi")}),
         Message(0x8F, Cat({B32(41), B32(3), B32(2), B32(9), B32(10), Raw("hi")})), nullptr},
        {"ListMessageWithoutUsers", 0x92, Cat({Word(0), Raw("x")}),
         Message(0x92, Cat({B32(41), B32(3), B32(0), Raw("x")})), nullptr},
        {"OneUserMessage", 0x93, Cat({Word(9), Hex("aa bb cc")}),
         Message(0x93, Cat({B32(41), B32(3), B32(9), Hex("aa bb cc")})), nullptr},
        {"OneUserTypeBeforeMapping", 0x87, Cat({Word(9)}),
         Message(0x87, Cat({B32(41), B32(3), B32(9)})), nullptr},
        {"NoClass", 0x88, Raw("x"), {}, MsgPack::kInvalidCompressOpcode},
        {"OutsideTheGameRange", 0x99, Raw("x"), {}, MsgPack::kInvalidCompressOpcode},
        {"ListCountPastTheData", 0x8F, Cat({Word(3), Word(9), Word(10)}), {}, MsgPack::kRecordTooShort},
        {"ListHostileCount", 0x90, Cat({Word(0xFFFFFFFF), Word(9)}), {}, MsgPack::kRecordTooShort},
        {"ListWithoutCount", 0x8F, Hex("01 02"), {}, MsgPack::kRecordTooShort},
        {"OneUserWithoutTarget", 0x93, Hex("01 02"), {}, MsgPack::kRecordTooShort},
        {"TooLongForOneMessage", 0x89, Fill(65524, 1), {}, MsgPack::kBodyTooLong},
    };
}

// One instance of FramesByClass per GameCase, named after the case.
class CompressGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(CompressGame, FramesByClass)
{
    const GameCase& c = GetParam();
    cMessage message;
    // Sender 41 and comm id 3 are fixed here, which is why each expected row starts with B32(41),
    // B32(3).
    const MsgPack::CodecResult result = MsgPack::CompressGameMessage(
        message, c.opcode, 41, 3, c.data.empty() ? nullptr : c.data.data(), c.data.size());
    // A case with an error expects no message at all; the bytes are compared only on success.
    if (c.error) {
        EXPECT_FALSE(result);
        EXPECT_STREQ(result.error, c.error);
        return;
    }
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(Dump(MessageBytes(result, message)), Dump(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Game, CompressGame, ::testing::ValuesIn(GameCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 65,523 payload bytes plus the 4-byte header and the 8 bytes of sender and comm id come to
// 65,535, the largest length. One more byte is the TooLongForOneMessage case.
TEST(CompressGame, LargestPayloadFits)
{
    const Bytes data(65523, 7);
    cMessage message;
    const MsgPack::CodecResult result =
        MsgPack::CompressGameMessage(message, 0x89, 1, 2, data.data(), data.size());
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(message.length, 0xFFFF);
}

TEST(CompressGame, ReceiverSeesTargetAndPayloadBehindTheGameHeader)
{
    const Bytes data = Cat({Word(9), Hex("aa bb cc")});
    cMessage sent;
    const MsgPack::CodecResult result =
        MsgPack::CompressGameMessage(sent, 0x93, 41, 3, data.data(), data.size());
    ASSERT_TRUE(result);
    cMessage received;
    uint32_t sender = 0;
    uint32_t comm = 0;
    // ReadGameHeader returns 12, the header plus the sender and comm id words it consumes. It
    // takes the wire length from the sent message.
    ASSERT_EQ(MsgPack::ReadGameHeader(received, result.buffer.get(), sent.length, &sender, &comm), 12);
    // received.length still counts the whole message, so the delivered span is that length minus
    // the 12 bytes read.
    const Bytes delivered(received.body, received.body + (received.length - 12));
    // The target word is delivered still big-endian as it was sent, ahead of the payload.
    EXPECT_EQ(delivered, Hex("00 00 00 09 aa bb cc"));
    EXPECT_EQ(sender, 41u);
    EXPECT_EQ(comm, 3u);
}

// ---------------------------------------------------------------------------------------
// Server events: UnCompress of bytes written from the event table.

struct EventCase {
    const char* name;
    uint16_t opcode;
    Bytes body;
    Bytes decoded;  // the record after the opcode word
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << c.name;
}

// The decoded form of a 0x20E event. The two 16-bit wire values (access 2, value 9) land in their
// record fields.
Bytes ChannelCreatedImage()
{
    return Image<ChannelCreatedRecord>([](ChannelCreatedRecord& r) {
        r.commId = 12;
        Put(r.channelName, "Room1");
        r.protocol = 44;
        Put(r.channelData, Pattern(256, 0x20));
        r.access = 2;
        r.channelValue = 9;
    });
}

// The success table for UnCompress: big-endian wire bodies against the host records the decoder
// writes.
std::vector<EventCase> EventCases()
{
    // Narrow wire values are widened to the record's words. StartGame's B16(1) and
    // GameServerStateChange's B8(1) both decode as Word(1). Signed-looking codes such as
    // 0xFFFFFFC3 pass unchanged. Header-only events decode to an empty record.
    return {
        {"ForceLogoff", 0x201, B32(41), Word(41)},
        {"UserLeft", 0x202, B32(9), Word(9)},
        {"ChannelDeleted", 0x20F, B32(12), Word(12)},
        {"GameServerStarted", 0x21C, B32(12), Word(12)},
        {"GameServerTerminated", 0x21D, B32(12), Word(12)},
        {"UserJoined", 0x203, UserAWire(), UserAImage()},
        {"UserInfo", 0x204, UserBWire(), UserBImage()},
        {"LoginReply", 0x120, UserAWire(), UserAImage()},
        {"AttachReply", 0x308, UserBWire(), UserBImage()},
        {"ClientCount", 0x206, Hex("00 00 00 05 00 00 00 03"), Cat({Word(5), Word(3)})},
        {"UserLeftChannel", 0x208, Cat({B32(9), B32(5)}), Cat({Word(9), Word(5)})},
        {"ChannelClosed", 0x209, Cat({B32(5), B32(0xFFFFFFC3)}), Cat({Word(5), Word(0xFFFFFFC3)})},
        {"UserJoinedChannel", 0x20C, Cat({B32(9), B32(5)}), Cat({Word(9), Word(5)})},
        {"ChannelGranted", 0x214, Cat({B32(5), B32(7001)}), Cat({Word(5), Word(7001)})},
        {"ConditionalGrant", 0x215, Cat({B32(6), B32(7002)}), Cat({Word(6), Word(7002)})},
        {"ForceLeaveChannel", 0x21A, Cat({B32(5), B32(41)}), Cat({Word(5), Word(41)})},
        {"ChannelMaster", 0x227, Cat({B32(5), B32(9)}), Cat({Word(5), Word(9)})},
        {"Ack", 0x207, {}, {}},
        {"DupUser", 0x20A, {}, {}},
        {"ServerFull", 0x20B, {}, {}},
        {"ChannelDenied", 0x213, {}, {}},
        {"Heartbeat", 0x217, {}, {}},
        {"ServerCrashed", 0x222, {}, {}},
        {"StartGame", 0x108, Cat({B32(3), B16(1)}), Cat({Word(3), Word(1)})},
        {"ReadyForGame", 0x109, ReadyWire(5, 9, 1, 0), ReadyImage(5, 9, 1, 0)},
        {"ServerInfo", 0x20D, ServerInfoWire(), ServerInfoImage()},
        {"ChannelCreated", 0x20E,
         Cat({B32(12), Text("Room1"), B32(44), Pattern(256, 0x20), B16(2), B16(9)}),
         ChannelCreatedImage()},
        {"ReadyList", 0x210, Cat({B32(2), ReadyWire(5, 9, 1, 0), ReadyWire(5, 10, 0, 1)}),
         Cat({Word(2), ReadyImage(5, 9, 1, 0), ReadyImage(5, 10, 0, 1)})},
        {"UserList", 0x211, Cat({B32(4), B32(2), UserAWire(), UserBWire()}),
         Cat({Word(4), Word(2), UserAImage(), UserBImage()})},
        {"UserListEmpty", 0x211, Cat({B32(4), B32(0)}), Cat({Word(4), Word(0)})},
        {"ServerList", 0x212, Cat({B32(1), ServerInfoWire()}), Cat({Word(1), ServerInfoImage()})},
        {"ChannelUpdate", 0x219, ChannelWire(), ChannelUpdateImage()},
        {"UserLocation", 0x21B, Cat({B32(0x77), B32(2), B32(100), B32(200)}),
         Cat({Word(0x77), Word(2), Word(100), Word(200)})},
        {"VersionsDifferent", 0x21E, Cat({Raw("4.2.0.0"), Fill(25, 0)}),
         Cat({Raw("4.2.0.0"), Fill(25, 0)})},
        {"GameSkuRegistryKey", 0x220, Pattern(256, 7), Pattern(256, 7)},
        {"GameServerStateChange", 0x224, Cat({B32(12), B32(3), B8(1)}),
         Cat({Word(12), Word(3), Word(1)})},
        {"SlotUpdate", 0x225, SlotWire(1, 2, 3, 0x0405), SlotImage(1, 2, 3, 0x0405)},
        {"SlotList", 0x226, Cat({B32(2), SlotWire(1, 2, 3, 0x0405), SlotWire(7, 0, 0xFFFFFFFF, 0)}),
         Cat({Word(2), SlotImage(1, 2, 3, 0x0405), SlotImage(7, 0, 0xFFFFFFFF, 0)})},
        {"RiffList", 0x401, Cat({B32(832), B32(2), RiffAWire(), RiffBWire()}),
         Cat({Word(832), Word(2), RiffAImage(), RiffBImage()})},
        {"GameServersList", 0x402,
         Cat({B32(195), B32(2), GameServerWire("host1", "eu", "10.1.2.3"),
              GameServerWire("host2", "us", "10.9.8.7")}),
         Cat({Word(195), Word(2), GameServerImage("host1", "eu", "10.1.2.3"),
              GameServerImage("host2", "us", "10.9.8.7")})},
        {"SystemError", 0xFFF, Cat({B32(0x10A), B32(0xFFFFFFCC), B32(1), B32(2)}),
         Cat({Word(0x10A), Word(0xFFFFFFCC), Word(1), Word(2)})},
        {"MonitorMessage", 0x305, Cat({B16(0), Text("hello")}),
         Cat({Half(0), Raw("hello"), Fill(2, 0)})},
        // Texts longer than their fields arrive cut to capacity - 1 characters, and the
        // fields behind them are read from the right place.
        {"RiffListWithOverlongTexts", 0x401,
         Cat({B32(832), B32(1), Text(std::string(40, 'N')), B32(33), B32(12),
              Text("password"), B16(2), B16(3), B16(4), B16(0), Pattern(256, 0), B16(5), B16(6),
              B32(7), B8(8)}),
         Cat({Word(832), Word(1), Image<RiffRecord>([](RiffRecord& r) {
                  // The 40-character wire name keeps 31 characters, and the 8-character tag
                  // "password" keeps 7.
                  Put(r.channelName, std::string(31, 'N'));
                  r.protocol = 33;
                  r.commId = 12;
                  Put(r.channelTag, "passwor");
                  r.access = 2;
                  r.firstShort = 3;
                  r.secondShort = 4;
                  Put(r.channelData, Pattern(256, 0));
                  r.entryShort = 5;
                  r.channelValue = 6;
                  r.lastEntryWord = 7;
                  r.channelByte = 8;
              })})},
        {"UserNameLongerThanItsField", 0x203,
         Cat({B32(3), Text(std::string(40, 'u')), Text("pc"), Fill(64, 1), Text("1.2.3.4")}),
         Image<UserRecord>([](UserRecord& r) {
             r.userId = 3;
             Put(r.userName, std::string(31, 'u'));
             Put(r.machineName, "pc");
             Put(r.userData, Fill(64, 1));
             Put(r.address, "1.2.3.4");
         })},
    };
}

class UnCompressEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(UnCompressEvent, DecodesTheTableFields)
{
    const EventCase& c = GetParam();
    // Message() supplies the header whose length field the decoder checks against the buffer size.
    const Bytes wireMessage = Message(c.opcode, c.body);
    cMessage message;
    const MsgPack::CodecResult result = MsgPack::UnCompress(message, wireMessage.data(), wireMessage.size());
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(message.opcode, c.opcode);
    EXPECT_EQ(message.decodedSize, c.decoded.size());
    uint32_t opcodeWord = 0;
    // The decoded buffer starts with the opcode as a host-order 32-bit word. The record follows
    // it, and decodedSize does not count that word.
    std::memcpy(&opcodeWord, result.buffer.get(), 4);
    EXPECT_EQ(opcodeWord, c.opcode);
    // Points past the opcode word to the decoded record, so the comparison covers only decodedSize
    // bytes.
    const uint8_t* record = MsgPack::DecodedRecord(result);
    EXPECT_EQ(Dump(Bytes(record, record + message.decodedSize)), Dump(c.decoded));
}

// Every strict prefix of a body lacks a field the layout needs: framed as a shorter
// message, or with the header claiming more than arrived, it must be refused.
TEST_P(UnCompressEvent, RefusesEveryTruncation)
{
    const EventCase& c = GetParam();
    if (c.body.empty())
        return;
    // A std::set removes repeated cuts on short bodies. For a body of 4 bytes the cuts become {0,
    // 1, 2, 3, 5}.
    std::set<size_t> cuts = {0, 1, 2, 3, 5, c.body.size() / 2, c.body.size() - 2, c.body.size() - 1};
    for (size_t cut : cuts) {
        // Drops cuts at or beyond the body size, including the 5 above and the size_t wrap of
        // size() - 2 when the body is 1 byte long.
        if (cut >= c.body.size())
            continue;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // The first framing is consistent: its header length matches the shortened body, so only
        // the layout can reject it.
        const Bytes shorter = Message(c.opcode, Bytes(c.body.begin(), c.body.begin() + cut));
        cMessage message;
        MsgPack::CodecResult result = MsgPack::UnCompress(message, shorter.data(), shorter.size());
        EXPECT_FALSE(result);
        EXPECT_STREQ(result.error, MsgPack::kBadBody);

        // The full header with only part of the body at hand.
        const Bytes whole = Message(c.opcode, c.body);
        // The second framing keeps the header claiming the full length while only 4 + cut bytes
        // are present, so the decoder must notice that the buffer runs out.
        const std::vector<uint8_t> partial(whole.begin(), whole.begin() + 4 + cut);
        result = MsgPack::UnCompress(message, partial.data(), partial.size());
        EXPECT_FALSE(result);
        EXPECT_STREQ(result.error, MsgPack::kBadBody);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, UnCompressEvent, ::testing::ValuesIn(EventCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts and strides from the wire that the bytes present cannot back.
struct HostileCase {
    const char* name;
    uint16_t opcode;
    Bytes body;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Refused inputs whose headers are well framed. Every count, stride or text length must be checked
// against the bytes present before it drives a loop or a copy.
std::vector<HostileCase> HostileCases()
{
    // Strides must match the layout exactly (832 for the riff list, 195 for the game servers
    // list). One less, one more, 836 and 0 are refused, even with no entries.
    return {
        {"ReadyListHugeCount", 0x210, Cat({B32(0xFFFFFFFF), ReadyWire(5, 9, 1, 0)})},
        {"ReadyListOneTooMany", 0x210, Cat({B32(2), ReadyWire(5, 9, 1, 0)})},
        {"UserListHugeCount", 0x211, Cat({B32(4), B32(0x00FFFFFF), UserAWire()})},
        {"UserListOneTooMany", 0x211, Cat({B32(4), B32(2), UserAWire()})},
        {"UserListTextRunsPastTheBody", 0x211,
         Cat({B32(4), B32(1), B32(9), B32(0xFFFFFFF0), Fill(90, 'x')})},
        {"ServerListHugeCount", 0x212, Cat({B32(0x40000000), ServerInfoWire()})},
        {"ServerListOneTooMany", 0x212, Cat({B32(2), ServerInfoWire()})},
        {"UserLocationHugeCount", 0x21B, Cat({B32(1), B32(0x40000000), B32(100)})},
        {"UserLocationOneTooMany", 0x21B, Cat({B32(1), B32(3), B32(100), B32(200)})},
        {"SlotListHugeCount", 0x226, Cat({B32(0xFFFFFFFF), SlotWire(1, 2, 3, 4)})},
        {"SlotListOneTooMany", 0x226, Cat({B32(2), SlotWire(1, 2, 3, 4)})},
        {"RiffListHugeCount", 0x401, Cat({B32(832), B32(0xFFFFFFFF), RiffAWire()})},
        {"RiffListOneTooMany", 0x401, Cat({B32(832), B32(2), RiffAWire()})},
        {"RiffListStrideOneShort", 0x401, Cat({B32(831), B32(1), RiffAWire()})},
        {"RiffListStrideOneLong", 0x401, Cat({B32(833), B32(1), RiffAWire()})},
        {"RiffListStrideOfTheGameRecord", 0x401, Cat({B32(836), B32(1), RiffAWire()})},
        {"RiffListStrideZero", 0x401, Cat({B32(0), B32(1), RiffAWire()})},
        {"RiffListStrideZeroEmpty", 0x401, Cat({B32(0), B32(0)})},
        {"RiffListNameRunsPastTheBody", 0x401, Cat({B32(832), B32(1), B32(0x7FFFFFFF), Raw("Lobby")})},
        {"GameServersListHugeCount", 0x402,
         Cat({B32(195), B32(0x10000000), GameServerWire("a", "b", "c")})},
        {"GameServersListStrideOneShort", 0x402,
         Cat({B32(194), B32(1), GameServerWire("a", "b", "c")})},
        {"GameServersListStrideOneLong", 0x402,
         Cat({B32(196), B32(1), GameServerWire("a", "b", "c")})},
        {"ChannelCreatedNameRunsPastTheBody", 0x20E, Cat({B32(12), B32(1000), Raw("Room1")})},
        {"MonitorMessageTextRunsPastTheBody", 0x305, Cat({B16(0), B32(0xFFFFFFFF), Raw("hi")})},
        {"ServerInfoAddressRunsPastTheBody", 0x20D,
         Cat({Text("Main"), B32(1), B32(17), Raw("192.168.1.2")})},
    };
}

class UnCompressHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(UnCompressHostile, IsRefused)
{
    const HostileCase& c = GetParam();
    const Bytes wireMessage = Message(c.opcode, c.body);
    cMessage message;
    const MsgPack::CodecResult result = MsgPack::UnCompress(message, wireMessage.data(), wireMessage.size());
    EXPECT_FALSE(result);
    EXPECT_STREQ(result.error, MsgPack::kBadBody);
    // A refusal must leave decodedSize at zero, so nothing partly decoded can be mistaken for a
    // record.
    EXPECT_EQ(message.decodedSize, 0u);
}

INSTANTIATE_TEST_SUITE_P(Events, UnCompressHostile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnCompress, OpcodesWithoutLayoutAreInvalid)
{
    // Game data (0x89, 0x9A) and a client command (0x100) have no event layout, so UnCompress
    // refuses them as invalid opcodes; game data is read through ReadGameHeader instead.
    for (uint16_t opcode : {0x218, 0x403, 0x89, 0x9A, 0x100, 0x777}) {
        const Bytes wireMessage = Message(opcode, B32(1));
        cMessage message;
        const MsgPack::CodecResult result =
            MsgPack::UnCompress(message, wireMessage.data(), wireMessage.size());
        EXPECT_FALSE(result) << opcode;
        EXPECT_STREQ(result.error, MsgPack::kInvalidUnCompressOpcode) << opcode;
    }
}

TEST(UnCompress, BrokenFramingIsRefused)
{
    cMessage message;
    // A length of 2 is below the 4-byte header itself.
    const Bytes lengthBelowHeader = Hex("02 17 00 02");
    EXPECT_STREQ(MsgPack::UnCompress(message, lengthBelowHeader.data(), lengthBelowHeader.size()).error,
                 MsgPack::kBadBody);
    // The header says 9 bytes while the buffer holds 8.
    const Bytes lengthPastBuffer = Hex("02 02 00 09 00 00 00 01");
    EXPECT_STREQ(MsgPack::UnCompress(message, lengthPastBuffer.data(), lengthPastBuffer.size()).error,
                 MsgPack::kBadBody);
    // With only 3 bytes there is not even a whole header; the null buffer of size 0 below must
    // fail the same way.
    EXPECT_STREQ(MsgPack::UnCompress(message, lengthPastBuffer.data(), 3).error, MsgPack::kBadBody);
    EXPECT_STREQ(MsgPack::UnCompress(message, nullptr, 0).error, MsgPack::kBadBody);
}

// Decoding is bounded by the header length, not by the size of the buffer passed in, so one read
// may hold several messages back to back.
TEST(UnCompress, BytesBeyondTheHeaderLengthAreNotRead)
{
    // The header says 8 bytes; what follows in the buffer belongs to the next message.
    const Bytes twoMessages = Cat({Message(0x202, B32(9)), Message(0x202, B32(10))});
    cMessage message;
    const MsgPack::CodecResult result =
        MsgPack::UnCompress(message, twoMessages.data(), twoMessages.size());
    ASSERT_TRUE(result);
    // Only the first message's user id, 9, is decoded; the second message's 10 is left alone.
    EXPECT_EQ(Bytes(MsgPack::DecodedRecord(result), MsgPack::DecodedRecord(result) + 4), Word(9));
}

}  // namespace
