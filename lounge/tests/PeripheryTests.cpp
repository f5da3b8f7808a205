// The lounge's periphery without windows: the web-call queue, the info codes, language
// files, the account requests and the moderator tools.
#include <gtest/gtest.h>

#include "lounge/tests/TestTexts.h"

#include "lounge/AccountRequests.h"
#include "lounge/InfoMessages.h"
#include "lounge/LanguageFile.h"
#include "lounge/LoungeSettings.h"
#include "lounge/ModeratorTools.h"
#include "lounge/WebCallQueue.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <unistd.h>

using namespace lounge;
using loungetest::undigits;

namespace {

// The one-byte field separator used in payloads; fields() splits on it.
const std::string S{"\xAC", 1};

std::vector<std::string> fields(const std::string& payload)
{
    // Splits at every separator, keeping empty fields, so n separators give n+1 fields. "x"+S
    // gives "x" and "". A payload without a separator comes back as one field.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = payload.find('\xAC', start);
        // With no further separator, npos takes the rest of the payload.
        out.push_back(payload.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

}  // namespace

// ---- Web-call queue ------------------------------------------------------------------

TEST(WebCallQueue, FirstInFirstOut)
{
    multiinet queue;
    EXPECT_EQ(queue.count(), 0u);
    // push takes a tag, site, tries, script and params, and returns false when the queue is full.
    // The getters read the head entry, and pop drops it.
    ASSERT_TRUE(queue.push("a", "1", "0", "server1.php", "x=1"));
    ASSERT_TRUE(queue.push("b", "2", "3", "server2.php", "x=2"));
    ASSERT_TRUE(queue.push("c", "1", "1", "server3.php", "x=3"));
    EXPECT_EQ(queue.gettag(), "a");
    EXPECT_EQ(queue.getsite(), "1");
    queue.pop();
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.gettag(), "b");
    EXPECT_EQ(queue.getsite(), "2");
    EXPECT_EQ(queue.gettries(), "3");
    EXPECT_EQ(queue.getscript(), "server2.php");
    EXPECT_EQ(queue.getparams(), "x=2");
    EXPECT_EQ(queue.entry(1).tag, "c");
    // push fills in the stamp.
    EXPECT_FALSE(queue.entry(0).stamp.empty());
}

TEST(WebCallQueue, EmptyTagDoesNotStopTheShift)
{
    multiinet queue;
    queue.push("a", "1", "0", "s", "");
    // An entry with an empty tag still takes a slot and moves forward like any other.
    queue.push("", "1", "0", "untagged.php", "");
    queue.push("c", "1", "0", "s", "");
    queue.pop();
    EXPECT_EQ(queue.getscript(), "untagged.php");
    queue.pop();
    EXPECT_EQ(queue.gettag(), "c");
    EXPECT_EQ(queue.count(), 1u);
}

TEST(WebCallQueue, FullAndEmpty)
{
    multiinet queue;
    // pop on an empty queue leaves it empty, and the getters then return empty strings.
    queue.pop();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.gettag(), "");
    for (std::size_t i = 0; i < multiinet::kEntries; ++i)
        ASSERT_TRUE(queue.push(std::to_string(i), "1", "0", "s", ""));
    EXPECT_FALSE(queue.push("extra", "1", "0", "s", ""));
    EXPECT_EQ(queue.count(), multiinet::kEntries);
    // A full queue shifts its own 101 entries and reads nothing beyond them.
    queue.pop();
    EXPECT_EQ(queue.count(), multiinet::kEntries - 1);
    EXPECT_EQ(queue.gettag(), "1");
    // After the shift, the last slot holds an empty tag, and the next push fills that slot.
    EXPECT_EQ(queue.entry(99).tag, "100");
    EXPECT_EQ(queue.entry(100).tag, "");
    EXPECT_TRUE(queue.push("again", "1", "0", "s", ""));
    EXPECT_EQ(queue.entry(100).tag, "again");
    // Popping more times than there are entries leaves the count at 0.
    for (std::size_t i = 0; i < multiinet::kEntries + 5; ++i)
        queue.pop();
    EXPECT_EQ(queue.count(), 0u);
}

// ---- Info codes ----------------------------------------------------------------------

TEST(InfoMessages, ExactMatchTable)
{
    // Codes match exactly, including case and any trailing space, so "good " is accepted but
    // "good" and " good " are not. Several codes share one text.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"userokmail ", "Password Sent by Email"},
        {"user", "Unable to send Password Email"},
        {"okuser", "Unable to send Password Email"},
        {"oktime", "Password Email System is Timelocked"},
        {"okuserokmail", "Password Sent by Email"},
        {"good ", "Password Change Accepted"},
        {"nogood", "Password Change Refused"},
        {"fail ", "Username Already In Use"},
        {"good", std::nullopt},
        {"userokmail", std::nullopt},
        {"fail", std::nullopt},
        {"Good ", std::nullopt},
        {" good ", std::nullopt},
        {"", std::nullopt},
        {"nogood ", std::nullopt},
    };
    for (const auto& [payload, text] : cases)
        EXPECT_EQ(infoText(payload), text) << '"' << payload << '"';
    EXPECT_EQ(infoCodes().size(), 8u);
}

// ---- Language files ------------------------------------------------------------------

TEST(LanguageFile, SlotTableCoversEveryControlOnce)
{
    const auto& table = languageSlots();
    // Spot checks of fixed positions; for Column slots the index names the column.
    EXPECT_STREQ(table[0].control, "Label12");
    EXPECT_STREQ(table[19].control, "DsFancyButton16");
    EXPECT_EQ(table[19].kind, SlotKind::ScrollCaption);
    EXPECT_EQ(table[39].kind, SlotKind::Column);
    EXPECT_EQ(table[39].index, 6);
    EXPECT_STREQ(table[155].window, "Form20");
    EXPECT_STREQ(table[164].builtIn, "History");
    EXPECT_STREQ(table[167].builtIn, "SaveFile");
    // Only the two known pairs share a control: 120/121 and 85/165.
    std::set<std::tuple<std::string, std::string, int>> seen;
    int shared = 0;
    for (const LanguageSlot& slot : table)
        if (!seen.insert({slot.window, slot.control, slot.index}).second)
            ++shared;
    EXPECT_EQ(shared, 2);
}

TEST(LanguageFile, ValuesByPosition)
{
    // One value per line, by position. The value is the text after the first '=', a line without
    // '=' is kept whole, the CR of a CRLF ending is dropped, and spaces are kept.
    const auto values = languageValues("a=User List\r\nno equals sign\nb=x=y\n=\nc=  spaced  \n");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], "User List");
    EXPECT_EQ(values[1], "no equals sign");
    EXPECT_EQ(values[2], "x=y");
    EXPECT_EQ(values[3], "");
    EXPECT_EQ(values[4], "  spaced  ");

    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    // 200 lines are cut to kLanguageSlots values, and each value keeps its line position, so index
    // 167 holds v167.
    const auto capped = languageValues(many);
    ASSERT_EQ(capped.size(), kLanguageSlots);
    EXPECT_EQ(capped[167], "v167");
}

TEST(LanguageFile, PathsStayInTheLanguagesFolder)
{
    // The name is lowercased, given ".rdn" and put under "languages\" of the folder; an empty
    // folder gives a relative path. Empty names, dot sequences, either slash and a drive colon are
    // refused.
    EXPECT_EQ(languageFilePath("C:\\rdn\\", "English"), std::optional<std::string>("C:\\rdn\\languages\\english.rdn"));
    EXPECT_EQ(languageFilePath("", "PigLatin"), std::optional<std::string>("languages\\piglatin.rdn"));
    for (const char* bad : {"", "..", "..\\..\\secret", "../etc/passwd", "a/b", "a\\b", "C:x", "en..glish"})
        EXPECT_FALSE(languageFilePath("C:\\rdn\\", bad)) << bad;
}

TEST(LanguageFile, MissingFileAndReadFile)
{
    // A folder per process id keeps runs that happen at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("lang_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A missing file gives no value, and a short file gives only the lines it has.
    EXPECT_FALSE(readLanguageFile((dir / "none.rdn").string()));
    std::ofstream(dir / "few.rdn") << "k0=Users\nk1=Host\n";
    const auto values = readLanguageFile((dir / "few.rdn").string());
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::vector<std::string>{"Users", "Host"}));
    std::filesystem::remove_all(dir);
}

TEST(LanguageFile, LabelTextOfVclCaptions)
{
    // "&&" becomes "&", a single "&" before a character is dropped, and a trailing "&" stays.
    // "a&&&b" gives "&" for the pair and drops the third, leaving "a&b".
    EXPECT_EQ(labelText("Username && Password"), "Username & Password");
    EXPECT_EQ(labelText("&Save"), "Save");
    EXPECT_EQ(labelText("a&&&b"), "a&b");
    EXPECT_EQ(labelText("end&"), "end&");
}

// ---- Account requests ----------------------------------------------------------------

TEST(AccountRequests, RegistrationResultTable)
{
    struct Case {
        bool loggedIn;
        const char* personna;
        const char* email;
        int code;
    };
    // The email is checked first: {true, "", "bad"} gives 2. The name comes next, and being logged
    // in is checked last, so an empty name gives 1 even when logged in. An address needs more than
    // five characters, must not start with "@", and needs a "." after the "@" that is not the last
    // character.
    const Case cases[] = {
        {false, "ann", "ann@site.org", 0},
        {true, "ann", "ann@site.org", 3},
        {false, "", "ann@site.org", 1},
        {true, "", "ann@site.org", 1},
        {false, "ann", "", 2},
        {false, "", "", 2},
        {true, "", "bad", 2},
        {false, "ann", "a@b.c", 2},        // five characters
        {false, "ann", "ann@siteorg.", 2}, // the only "." is the last character
        {false, "ann", "a.nn@siteorg", 2}, // "." before "@", none after
        {false, "ann", "@site.org", 2},    // "@" first
        {false, "ann", "ann.site.org", 2}, // no "@"
        {false, "ann", "ab@c.de", 0},
        {false, "ann", "a.b@cd.ef", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registrationCode(c.loggedIn, c.personna, c.email), c.code) << c.personna << " " << c.email;
    EXPECT_EQ(registrationMessage(1), "Username Not Selected");
    EXPECT_EQ(registrationMessage(2), "Invalid Email Address");
    EXPECT_EQ(registrationMessage(3), "You cannot register whilst logged in");
}

TEST(AccountRequests, GeneratedPasswordsAreSixLettersAToY)
{
    std::set<std::string> seen;
    std::set<char> letters;
    // Over 400 draws, every password has six letters from A to Y. More than 390 are distinct, and
    // all 25 letters appear.
    for (int i = 0; i < 400; ++i) {
        const std::string password = generatedPassword();
        ASSERT_EQ(password.size(), 6u);
        for (char c : password) {
            ASSERT_GE(c, 'A');
            ASSERT_LE(c, 'Y');
            letters.insert(c);
        }
        seen.insert(password);
    }
    EXPECT_GT(seen.size(), 390u);
    EXPECT_EQ(letters.size(), 25u);
}

TEST(AccountRequests, RegistrationPayloadCodesPasswordAndAddress)
{
    // The "~" and the separator are stripped from the name, giving "newbie". The password and the
    // address are encoded, and undigits recovers them.
    const auto parts = fields(registrationPayload("ne~w" + S + "bie", "PASSWD", "ann@site.org"));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "newbie");
    EXPECT_EQ(undigits(parts[1]), "PASSWD");
    EXPECT_EQ(undigits(parts[2]), "ann@site.org");
}

TEST(AccountRequests, ChangeSendsOnlyMatchingEntries)
{
    // Each differing pair adds its message and clears its entries, and any difference suppresses
    // the payload.
    const AccountChange both = accountChange("ann", "one", "two", "a@b.org", "c@d.org");
    EXPECT_EQ(both.messages, (std::vector<std::string>{"Password Entries Differ", "Email Entries Differ"}));
    EXPECT_TRUE(both.clearPasswords);
    EXPECT_TRUE(both.clearEmails);
    EXPECT_FALSE(both.payload);

    // Empty password entries count as matching, so they are not cleared.
    const AccountChange mail = accountChange("ann", "", "", "a@b.org", "x@b.org");
    EXPECT_EQ(mail.messages, (std::vector<std::string>{"Email Entries Differ"}));
    EXPECT_FALSE(mail.clearPasswords);
    EXPECT_FALSE(mail.payload);

    const AccountChange password = accountChange("ann", "newpw", "newpw", "", "");
    ASSERT_TRUE(password.payload);
    const auto parts = fields(*password.payload);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "ann");
    EXPECT_EQ(undigits(parts[1]), "newpw");
    // Matching empty emails leave the third field empty.
    EXPECT_EQ(parts[2], "");
}

// ---- Moderator tools -----------------------------------------------------------------

TEST(ModeratorTools, BootTargetTable)
{
    LoungeSettings settings;
    settings.protectedNames = {"boss"};
    using U = std::optional<std::string>;
    struct Case {
        U user;
        U raceHost;
        std::optional<std::string> target;
        bool sound;
    };
    // The sound plays only when the race host is the target.
    const Case cases[] = {
        {"bob", "cleo", "bob", false},  // a selected user beats a selected race
        {"bob", std::nullopt, "bob", false},
        {std::nullopt, "cleo", "cleo", true},
        {"boss", "cleo", "mod", false},  // a protected name boots the sender
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto request = bootRequest(c.user, c.raceHost, "mod", settings);
        ASSERT_EQ(request.has_value(), c.target.has_value());
        if (request) {
            EXPECT_EQ(request->target, *c.target);
            EXPECT_EQ(request->playSound, c.sound);
        }
    }
}

TEST(ModeratorTools, ResetCodesWithProtocolBytesAreNotSent)
{
    // A code holding "~" or the separator is refused; the empty code may be sent.
    EXPECT_TRUE(resetCodeSendable("reset42"));
    EXPECT_TRUE(resetCodeSendable(""));
    EXPECT_FALSE(resetCodeSendable("~Z~bob"));
    EXPECT_FALSE(resetCodeSendable("a" + S + "b"));
}
