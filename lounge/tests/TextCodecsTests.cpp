/*
 * Checks the lounge text helpers against fixed inputs: the digit codec (passenc and passdec2),
 * which writes two prefix characters and then one three-digit group per byte; the shifting codec
 * (passenc2 and passdec); hex and colour conversion; address reversal; blank stripping; and the
 * all-digits check. Parameterised suites run a table of cases through a single assertion each.
 * seedCodecRandom is called before any encoding whose prefix must repeat, since only the seed
 * fixes the prefix characters.
 */
#include "lounge/TextCodecs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace lounge;

// All 256 byte values in order, so round trips cover byte zero and the high bytes.
std::string allBytes()
{
    std::string text;
    for (int c = 0; c < 256; ++c)
        text.push_back(static_cast<char>(c));
    return text;
}

struct RoundTripCase {
    const char* name;
    std::string text;
};

// The cases include byte 0xAC alone and between fields, and two texts of exactly
// kDigitCodecMaxLength bytes, the longest that passenc accepts.
std::vector<RoundTripCase> roundTripCases()
{
    return {
        {"Empty", ""},
        {"FieldSeparator", "\xAC"},
        {"NameSeparatorPassword", "ann\xAC" "secret\xAC" "v3.16"},
        {"AllByteValues", allBytes()},
        {"MaximalLengthOfHighestByte", std::string(kDigitCodecMaxLength, '\xFF')},
        {"MaximalLengthOfAllBytes", (allBytes() + allBytes() + allBytes()).substr(0, kDigitCodecMaxLength)},
    };
}

class CodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CodecRoundTrip, DigitCodecRestoresTextFromThreeDigitGroups)
{
    seedCodecRandom(7);
    const std::string& text = GetParam().text;
    const std::string digits = passenc(text);
    // The two prefix groups plus one group per byte: "abc" gives (3 + 2) * 3 = 15 digits, all
    // decimal, so numbercheck returns 0.
    ASSERT_EQ(digits.size(), (text.size() + 2) * 3);
    EXPECT_EQ(numbercheck(digits), 0);
    EXPECT_EQ(passdec2(digits), text);
}

TEST_P(CodecRoundTrip, ShiftCodecRestoresTextOfSameLength)
{
    const std::string& text = GetParam().text;
    // passenc2 keeps the length, so passdec has to undo each byte's shift from its position alone.
    const std::string shifted = passenc2(text);
    ASSERT_EQ(shifted.size(), text.size());
    EXPECT_EQ(passdec(shifted), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodecRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Over 2000 encodings every prefix code from 46 to 64 appears and no other does, while the groups
// after the prefix never change.
TEST(DigitCodec, EncodesAfterTwoPrefixCharactersFrom46To64)
{
    seedCodecRandom(1);
    std::set<int> prefixCodes;
    for (int run = 0; run < 2000; ++run) {
        const std::string digits = passenc("abc");
        ASSERT_EQ(digits.size(), 15u);
        // Groups 1 and 2 are the prefix characters' codes plus position plus 100.
        prefixCodes.insert(std::stoi(digits.substr(0, 3)) - 101);
        prefixCodes.insert(std::stoi(digits.substr(3, 3)) - 102);
        // abc at positions 3..5: 97+3+100, 98+4+100, 99+5+100.
        ASSERT_EQ(digits.substr(6), "200202204");
    }
    std::set<int> expected;
    for (int code = 46; code <= 64; ++code)
        expected.insert(code);
    EXPECT_EQ(prefixCodes, expected);
}

TEST(DigitCodec, SameSeedGivesSamePrefix)
{
    seedCodecRandom(42);
    const std::string first = passenc("name");
    seedCodecRandom(42);
    EXPECT_EQ(passenc("name"), first);
}

// One byte over the limit throws CodecError, and its message has to contain the limit, 642.
TEST(DigitCodec, RefusesTextBeyondLimit)
{
    const std::string tooLong(kDigitCodecMaxLength + 1, 'a');
    try {
        passenc(tooLong);
        FAIL() << "passenc accepted " << tooLong.size() << " characters";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find("642"), std::string::npos) << error.what();
    }
}

struct DecodeCase {
    const char* name;
    std::string digits;
    std::string plain;
};

class DigitDecode : public ::testing::TestWithParam<DecodeCase> {};

// passdec2 decodes each group from its own number and position, so a bad group costs only its own
// byte.
TEST_P(DigitDecode, Decodes)
{
    EXPECT_EQ(passdec2(GetParam().digits), GetParam().plain);
}

// In "147148200x02202204" the groups 147 and 148 are the prefix and 200 - 3 - 100 gives 'a'. The
// group "x02" is skipped, then 202 - 5 - 100 and 204 - 6 - 100 give 'a' and 'b'.
INSTANTIATE_TEST_SUITE_P(
    Vectors, DigitDecode,
    ::testing::Values(
        DecodeCase{"KnownVector", "147148200202204", "abc"},
        DecodeCase{"EmptyTextEncoding", "147148", ""},
        DecodeCase{"Empty", "", ""},
        // Group 4 is skipped; groups 5 and 6 still decode by their own numbers.
        DecodeCase{"NonDigitGroupSkipped", "147148200x02202204", "aab"},
        // A short last group is read as a number like the others: 20 - 4 - 100 wraps to 0xAC.
        DecodeCase{"ShortLastGroup", "14714820020", "a\xAC"},
        DecodeCase{"PrefixGroupsCarryNothing", "999999200", "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// passenc2 adds the 1-based position to each byte modulo 256: 'a'+1, 'b'+2 and 'c'+3 give "bdf",
// and 0xFF + 1 wraps to 0.
TEST(ShiftCodec, KnownVectorsAndWrap)
{
    EXPECT_EQ(passenc2("abc"), "bdf");
    EXPECT_EQ(passdec("bdf"), "abc");
    EXPECT_EQ(passenc2("\xFF"), std::string(1, '\0'));
    EXPECT_EQ(passdec(std::string(1, '\0')), "\xFF");
    // Position 256 adds 256: the byte comes back unchanged.
    const std::string longText(256, 'x');
    EXPECT_EQ(passenc2(longText)[255], 'x');
}

struct HexCase {
    const char* text;
    int64_t value;
};

class HexToDecValues : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToDecValues, Converts)
{
    EXPECT_EQ(HexToDec(GetParam().text), GetParam().value) << GetParam().text;
}

// Every character counts as one hex digit, and any non-hex character counts as 0 but still shifts
// the value: "1G" is 1*16 + 0 = 16 and "zz" is 0. Letter case does not matter.
INSTANTIATE_TEST_SUITE_P(Texts, HexToDecValues,
                         ::testing::Values(HexCase{"ff", 255}, HexCase{"FF", 255}, HexCase{"1G", 16},
                                           HexCase{"", 0}, HexCase{"0", 0}, HexCase{"10", 16},
                                           HexCase{"B0", 176}, HexCase{"zz", 0},
                                           HexCase{"abcdef", 0xABCDEF}, HexCase{"7fffffff", 0x7FFFFFFF}));

// StrToColor reads hex pairs as red, green and blue and counts a missing pair as 0, so "FF" is
// pure red and "" is black; ColorToHex writes capital letters.
TEST(Colours, ConvertBetweenTextAndBytes)
{
    EXPECT_EQ(ColorToHex(StrToColor("B0B0B0")), "B0B0B0");
    EXPECT_EQ(ColorToHex(Rgb{255, 0, 0}), "FF0000");
    EXPECT_EQ(StrToColor("0a0B0c"), (Rgb{10, 11, 12}));
    EXPECT_EQ(ColorToHex(Rgb{10, 11, 12}), "0A0B0C");
    EXPECT_EQ(StrToColor("FF"), (Rgb{255, 0, 0}));
    EXPECT_EQ(StrToColor(""), (Rgb{0, 0, 0}));
}

struct TextCase {
    std::string input;
    std::string expected;
};

class ReverseIp : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReverseIp, ReversesFourParts)
{
    EXPECT_EQ(reverseip(GetParam().input), GetParam().expected);
}

// reverseip takes the first four dot-separated parts, empty where absent, and joins them in
// reverse with three dots: "1.2" becomes "", "", "2", "1", which gives "..2.1", and a fifth part
// is dropped.
INSTANTIATE_TEST_SUITE_P(Addresses, ReverseIp,
                         ::testing::Values(TextCase{"10.1.2.3", "3.2.1.10"},
                                           TextCase{"1.2.3.4.5", "4.3.2.1"},
                                           TextCase{"1.2", "..2.1"},
                                           TextCase{"", "..."},
                                           TextCase{"192.168.0.", ".0.168.192"}));

class SpaceStrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpaceStrip, DropsBlanksOnly)
{
    EXPECT_EQ(spacestrip(GetParam().input), GetParam().expected);
}

// Only the space character is removed; a tab and the 0xAC bytes stay.
INSTANTIATE_TEST_SUITE_P(Texts, SpaceStrip,
                         ::testing::Values(TextCase{"  a b  c ", "abc"}, TextCase{"", ""},
                                           TextCase{"a\tb", "a\tb"},
                                           TextCase{"\xAC \xAC", "\xAC\xAC"}));

// 0 means every character is a decimal digit, and empty text counts as all digits; a sign, a space
// or a non-ASCII byte gives 1.
TEST(NumberCheck, ZeroOnlyForAllDigits)
{
    EXPECT_EQ(numbercheck(""), 0);
    EXPECT_EQ(numbercheck("0123456789"), 0);
    EXPECT_EQ(numbercheck("12a"), 1);
    EXPECT_EQ(numbercheck(" 1"), 1);
    EXPECT_EQ(numbercheck("-1"), 1);
    EXPECT_EQ(numbercheck("\xB9"), 1);
}

}  // namespace
