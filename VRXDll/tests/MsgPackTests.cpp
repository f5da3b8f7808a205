/*
 * Tests MsgPack's format-string packer and unpacker and its message-header helpers against exact
 * byte sequences. Each format letter takes one value in order: c writes one byte, s two, l four,
 * all big-endian; b copies a given number of raw bytes; p writes a 32-bit length that counts the
 * terminator, then the text and its terminator. Pack and Unpack return the bytes written or
 * consumed, or -1. The header helpers work on a 4-byte header: a 16-bit opcode, then a 16-bit
 * total length that includes the header itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "VRXDll/MsgPack.h"
#include "WireBytes.h"

namespace {

using namespace wire;

// Packs into a buffer of `capacity` bytes, checks the result against `expectedResult`, and returns
// only the bytes written, so each expectation compares the whole output.
Bytes Packed(const char* format, std::initializer_list<MsgPack::PackValue> values,
             int32_t expectedResult, size_t capacity = 64)
{
    // The 0xEE fill makes any byte written past the reported length show up once the buffer is
    // compared.
    Bytes out(capacity, 0xEE);
    const int32_t result = MsgPack::Pack(out.data(), out.size(), format, values);
    EXPECT_EQ(result, expectedResult) << format;
    // A failed pack returns -1, so the buffer shrinks to empty rather than to a negative size.
    out.resize(result > 0 ? static_cast<size_t>(result) : 0);
    return out;
}

TEST(MsgPackPack, EachFormatLetter)
{
    // Only the low byte of the value is kept: 0x1FF packs as ff.
    EXPECT_EQ(Packed("c", {0x1FF}, 1), Hex("ff"));
    // Only the low 16 bits are kept: 0x12345 packs as 23 45.
    EXPECT_EQ(Packed("s", {0x12345}, 2), Hex("23 45"));
    EXPECT_EQ(Packed("l", {0x01020304}, 4), Hex("01 02 03 04"));
    // A negative value packs as its two's complement, so -2 becomes ff ff ff fe.
    EXPECT_EQ(Packed("l", {-2}, 4), Hex("ff ff ff fe"));
    EXPECT_EQ(Packed("b", {"xyz", 3}, 3), Hex("78 79 7a"));
    // The length word is the 3 given for "ab" with its terminator: a 4-byte length and 3 text
    // bytes give 7.
    EXPECT_EQ(Packed("p", {"ab", 3}, 7), Hex("00 00 00 03 61 62 00"));
    // A null text with length 0 writes only the zero length word.
    EXPECT_EQ(Packed("p", {nullptr, 0}, 4), Hex("00 00 00 00"));
    // An empty format writes nothing and returns 0, not -1.
    EXPECT_EQ(Packed("", {}, 0), Bytes{});
}

TEST(MsgPackPack, MixedFieldsInOrder)
{
    // Fields follow the format order: 4 bytes for l, 4+3 for p and 2 for s give 13.
    EXPECT_EQ(Packed("lps", {0x01020304, "ab", 3, 0x0506}, 13),
              Hex("01 02 03 04 00 00 00 03 61 62 00 05 06"));
}

TEST(MsgPackPack, UnknownLetterFailsAfterWhatWasWritten)
{
    Bytes out(8, 0xEE);
    // The l field is already written when the unknown letter fails the call, and the written bytes
    // are not undone.
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "lx", {7, 8}), -1);
    EXPECT_EQ(out, Hex("00 00 00 07 ee ee ee ee"));
}

TEST(MsgPackPack, RefusesWhatDoesNotFitOrDoesNotMatch)
{
    Bytes out(6, 0);
    // Two l fields need 8 bytes, but the buffer holds 6.
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "ll", {1, 2}), -1);          // too small
    // A 4-byte length plus 7 text bytes needs 11 bytes.
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "p", {"abcdef", 7}), -1);  // too small
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "l", {}), -1);            // no value
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "l", {"text"}), -1);      // pointer for l
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "b", {3, 3}), -1);        // integer for b
    EXPECT_EQ(MsgPack::Pack(out.data(), out.size(), "b", {nullptr, 2}), -1);  // null with bytes
    // A null buffer with zero size fails even for a single byte.
    EXPECT_EQ(MsgPack::Pack(nullptr, 0, "c", {1}), -1);
}

TEST(MsgPackUnpack, EachFormatLetter)
{
    const Bytes in = Hex("ff 23 45 01 02 03 04 78 79 7a 00 00 00 03 61 62 00");
    uint8_t c = 0;
    uint16_t s = 0;
    uint32_t l = 0;
    char b[3] = {};
    char p[8] = {};
    // Unpack takes one destination per letter, and two for b and p, whose second is a capacity:
    // 1+2+4+3+7 = 17 bytes consumed.
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "cslbp", {&c, &s, &l, b, 3, p, sizeof p}), 17);
    EXPECT_EQ(c, 0xFF);
    EXPECT_EQ(s, 0x2345);
    EXPECT_EQ(l, 0x01020304u);
    // b copies raw bytes without a terminator, so it is compared with memcmp and not as a string.
    EXPECT_EQ(std::memcmp(b, "xyz", 3), 0);
    EXPECT_STREQ(p, "ab");
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "", {}), 0);
}

TEST(MsgPackUnpack, SignedDestinations)
{
    const Bytes in = Hex("ff fe ff ff ff fd");
    int16_t s = 0;
    int32_t l = 0;
    // The destination's type gives the sign: ff fe reads as -2 into an int16_t, ff ff ff fd as -3
    // into an int32_t.
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "sl", {&s, &l}), 6);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, -3);
}

// One capacity for the text destination, with the string expected there afterwards.
struct TextCase {
    const char* name;
    size_t capacity;
    const char* stored;  // nullptr: nothing may be stored
};

// Test names in listings: the case name rather than the bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnpackText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnpackText, CutsToCapacityAndSkipsTheWholeField)
{
    const TextCase& c = GetParam();
    // A p field holding "hello" with its terminator (length 6), then an s field of 0x0A0B.
    const Bytes in = Cat({Hex("00 00 00 06 68 65 6c 6c 6f 00"), B16(0x0A0B)});
    // A guard byte on each side of the destination catches writes outside it.
    Bytes area(c.capacity + 2, 0xEE);
    uint16_t after = 0;
    const int32_t consumed =
        MsgPack::Unpack(in.data(), in.size(), "ps", {area.data() + 1, c.capacity, &after});
    // The whole 10-byte text field is skipped however little of it fits, so 4+6+2 = 12 bytes are
    // consumed.
    EXPECT_EQ(consumed, 12);
    EXPECT_EQ(after, 0x0A0B);  // the next field is read from the right place
    EXPECT_EQ(area.front(), 0xEE);
    EXPECT_EQ(area.back(), 0xEE);
    // Text longer than the capacity is cut to capacity-1 characters plus a terminator: capacity 4
    // stores "hel", capacity 1 only the terminator.
    if (c.stored)
        EXPECT_STREQ(reinterpret_cast<const char*>(area.data() + 1), c.stored);
    else
        EXPECT_EQ(area, Bytes(c.capacity + 2, 0xEE));
}

// The name generator turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Capacities, UnpackText,
                         ::testing::Values(TextCase{"Capacity0StoresNothing", 0, nullptr},
                                           TextCase{"Capacity1", 1, ""},
                                           TextCase{"Capacity4", 4, "hel"},
                                           TextCase{"CapacityEqualToLength", 6, "hello"},
                                           TextCase{"Capacity32", 32, "hello"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MsgPackUnpack, LengthsAndFieldsRunningPastTheBodyFail)
{
    char text[32] = {};
    uint32_t word = 0;
    uint16_t half = 0;
    uint8_t raw[8] = {};
    // A length near 4 GiB, with only two body bytes behind it.
    const Bytes hugeLength = Hex("ff ff ff f0 41 42");
    EXPECT_EQ(MsgPack::Unpack(hugeLength.data(), hugeLength.size(), "p", {text, sizeof text}), -1);
    // The length promises 3 bytes, but only 2 follow.
    const Bytes oneShort = Hex("00 00 00 03 41 42");
    EXPECT_EQ(MsgPack::Unpack(oneShort.data(), oneShort.size(), "p", {text, sizeof text}), -1);
    const Bytes three = Hex("01 02 03");
    EXPECT_EQ(MsgPack::Unpack(three.data(), three.size(), "l", {&word}), -1);
    // Only 1 byte is at hand, and s needs 2.
    EXPECT_EQ(MsgPack::Unpack(three.data(), 1, "s", {&half}), -1);
    EXPECT_EQ(MsgPack::Unpack(three.data(), three.size(), "b", {raw, 4}), -1);
    // A zero-length input fails even a single-byte field.
    EXPECT_EQ(MsgPack::Unpack(three.data(), 0, "c", {raw}), -1);
}

TEST(MsgPackUnpack, UnknownLetterOrMismatchedTargetsFail)
{
    const Bytes in = Hex("00 00 00 01 02");
    uint32_t word = 0;
    uint16_t half = 0;
    // The second letter has no meaning, so the call fails although the l field could be read.
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "lq", {&word}), -1);
    // Destinations must match the letter's width: a 16-bit target for l, or a 32-bit one for s, is
    // refused.
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "l", {&half}), -1);
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "s", {&word}), -1);
    // p needs both a destination and a capacity; a lone pointer is refused.
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "p", {&word}), -1);  // no capacity
    EXPECT_EQ(MsgPack::Unpack(in.data(), in.size(), "l", {}), -1);
}

// A header-only message is 4 bytes long with no body, so body stays null both when built and when
// read back.
TEST(MsgPackHeader, BuildHeaderOnlyAndReadHeader)
{
    cMessage message;
    MessageBuffer buffer = MsgPack::BuildHeaderOnly(message, 0x217);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + 4), Hex("02 17 00 04"));
    EXPECT_EQ(message.opcode, 0x217);
    EXPECT_EQ(message.length, 4);
    EXPECT_EQ(message.body, nullptr);

    const Bytes in = Hex("02 17 00 04");
    cMessage read(in.data(), in.size());
    EXPECT_EQ(read.opcode, 0x217);
    EXPECT_EQ(read.length, 4);
    EXPECT_EQ(read.body, nullptr);
}

TEST(MsgPackHeader, BuildRawMessage)
{
    cMessage message;
    // A zero-length body is refused, so no buffer is returned.
    EXPECT_FALSE(MsgPack::BuildRawMessage(message, 0x89, "x", 0));

    const Bytes body = Hex("01 02 03");
    MessageBuffer buffer = MsgPack::BuildRawMessage(message, 0x89, body.data(), body.size());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + 7), Hex("00 89 00 07 01 02 03"));
    EXPECT_EQ(message.length, 7);
    // The body is copied in right after the 4-byte header in the new buffer.
    EXPECT_EQ(message.body, buffer.get() + 4);
}

TEST(MsgPackHeader, BodiesBeyondTheSixteenBitLengthAreRefused)
{
    // 65531 body bytes plus the 4-byte header give 65535, the largest 16-bit length; one byte more
    // would need 65536.
    const Bytes largest(65531, 0x5A);
    const Bytes oversize(65532, 0x5A);
    cMessage message;
    MessageBuffer buffer = MsgPack::BuildRawMessage(message, 0x89, largest.data(), largest.size());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + 4), Hex("00 89 ff ff"));
    EXPECT_FALSE(MsgPack::BuildRawMessage(message, 0x89, oversize.data(), oversize.size()));
}

TEST(MsgPackHeader, PackHeaderPointsTheBody)
{
    Bytes buffer(8, 0);
    cMessage message;
    message.opcode = 0x101;
    message.length = 8;
    // PackHeader writes the message's own opcode and length and returns the header size, 4.
    EXPECT_EQ(MsgPack::PackHeader(message, buffer.data()), 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Hex("01 01 00 08"));
    EXPECT_EQ(message.body, buffer.data() + 4);
}

TEST(MsgPackHeader, ReadGameHeader)
{
    // A game message: the header, a sender word, a comm word, then the body (the word 9 and three
    // bytes), 4+12+3 = 19 bytes in all.
    const Bytes in = Message(0x93, Cat({B32(41), B32(3), B32(9), Hex("aa bb cc")}));
    cMessage message;
    uint32_t sender = 0;
    uint32_t comm = 0;
    // ReadGameHeader consumes 12 bytes, the 4-byte header and two words, and points the body right
    // after them.
    EXPECT_EQ(MsgPack::ReadGameHeader(message, in.data(), in.size(), &sender, &comm), 12);
    EXPECT_EQ(message.opcode, 0x93);
    EXPECT_EQ(message.length, 19);
    EXPECT_EQ(sender, 41u);
    EXPECT_EQ(comm, 3u);
    EXPECT_EQ(message.body, in.data() + 12);

    // Shorter than a game header, or fewer bytes than that at hand.
    const Bytes shortMessage = Message(0x89, B32(41));
    // The message's own length is 8, less than the 12 bytes of a game header.
    EXPECT_EQ(MsgPack::ReadGameHeader(message, shortMessage.data(), shortMessage.size(), &sender,
                                      &comm),
              -1);
    // The message says 19 bytes, but only 10 are at hand.
    EXPECT_EQ(MsgPack::ReadGameHeader(message, in.data(), 10, &sender, &comm), -1);
    // Three bytes cannot hold even the 4-byte plain header.
    EXPECT_EQ(MsgPack::ReadHeader(message, in.data(), 3), -1);
}

}  // namespace
