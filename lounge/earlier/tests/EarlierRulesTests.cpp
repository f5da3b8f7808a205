// Tables of raceden2's small rules: the chat colour rule, the capture adapter line, the
// name filter, and the registration checks it shares with raceden.
#include <gtest/gtest.h>

#include "lounge/AccountRequests.h"
#include "lounge/earlier/CaptureAdapterList.h"
#include "lounge/earlier/ColourRule.h"
#include "lounge/earlier/NameFilter.h"

namespace {

using namespace lounge::earlier;

TEST(ColourRule, SumAbove638OrGreenAbove244IsRefused)
{
    struct Case {
        const char* colour;
        bool refused;
    };
    const Case cases[] = {
        {"000000", false}, {"FF0000", false},
        {"D5D5D4", false},  // 213 + 213 + 212 = 638
        {"D5D5D5", true},   // 639
        {"FFFFFF", true},
        {"00F400", false},  // green 244
        {"00F500", true},   // green 245, sum low
        {"ff80ff", false},  // 255 + 128 + 255 = 638, lower case
        {"FF81FF", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourTooLight(c.colour), c.refused) << c.colour;
}

TEST(CaptureAdapter, LineFiveIsAWholeNumberOrNothing)
{
    EXPECT_EQ(adapterIndex("0"), 0);
    EXPECT_EQ(adapterIndex("12"), 12);
    EXPECT_EQ(adapterIndex("-1"), -1);
    for (const char* bad : {"", "x", "1x", " 1", "1.5", "99999999999"})
        EXPECT_EQ(adapterIndex(bad), std::nullopt) << bad;
    EXPECT_TRUE(NoCaptureAdapters().adapterNames().empty());
}

TEST(NameFilter, TypedKeysAndPastedText)
{
    for (char key : std::string("AZaz09()-[]_\b"))
        EXPECT_TRUE(Combo1KeyPress(key)) << int(key);
    for (char key : std::string("@. ~\xAC\t\r\n!\"#$%&'*+,/:;<=>?^`{|}\x7f\xe9"))
        EXPECT_FALSE(Combo1KeyPress(key)) << int(static_cast<unsigned char>(key));
    EXPECT_EQ(nameFilter("[KV] Bob~\xAC@x.y_(1)\b"), "[KV]Bob" "xy_(1)");
}

TEST(Registration, EmailShapesAndCodes)
{
    struct Case {
        const char* name;
        const char* email;
        int code;
    };
    const Case cases[] = {
        {"bob", "a@b.cd", 0},        // six characters, "@" at 2, "." at 4
        {"bob", "ab.c@d", 2},        // the only "." before the "@"
        {"bob", "abc@de.", 2},       // the only "." is the last character: not examined
        {"bob", "a@b.c", 2},         // shorter than six
        {"bob", "@ab.cd", 2},        // "@" at 1
        {"bob", "a@bcde", 2},        // no "."
        {"bob", "", 2},
        {"", "a@b.cd", 1},
        {"", "", 2},                 // the e-mail is judged last
        {"bob", "x.y@mail.example", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lounge::registrationCode(false, c.name, c.email), c.code) << c.name << " " << c.email;
}

TEST(Registration, GeneratedPasswordIsSixLettersAToY)
{
    for (int i = 0; i < 50; ++i) {
        const std::string password = lounge::generatedPassword();
        ASSERT_EQ(password.size(), 6u);
        for (char c : password)
            EXPECT_TRUE(c >= 'A' && c <= 'Y') << password;
    }
}

}  // namespace
