// raceden2's lounge conversation: the shared session with the earlier profile, driven
// with byte strings and a recording view.
#include "lounge/LoungeSession.h"
#include "lounge/earlier/EarlierProfile.h"
#include "lounge/tests/RecordingLoungeView.h"
#include "lounge/tests/TestTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lounge;
using loungetest::RecordingLoungeView;

namespace {

// One byte that the session messages below place between fields, built with an explicit length so
// it stays a single byte. It is also the byte that the chat test shows being refused as a key.
const std::string S{"\xAC", 1};

// Every test gets a fresh state, view and session. The constructor fills two server slots. Slot
// 1's port "port" is not a number, and that is the case the bad-port account test depends on. The
// colour bytes 0x12, 0xAB, 0xEF come back as "12ABEF" in the chat line.
class EarlierSessionTest : public ::testing::Test {
protected:
    EarlierSessionTest()
    {
        state.servers.slot(0) = {"AX - Primary", "127.0.0.1", "4000", ""};
        state.servers.slot(1) = {"TZ - Primary", "127.0.0.1", "port", ""};
        state.gameSelector = "AX";
        state.chatColour = {0x12, 0xAB, 0xEF};
    }

    // Runs the same login sequence as the first test, then clears all recordings, so each caller
    // only sees what happens after login.
    void logIn(const std::string& name = "ann")
    {
        session.loginClicked("AX - Primary", name);
        view.open = true;
        session.connected("10.0.0.5", name, "pw");
        view.written.clear();
        view.events.clear();
        view.chat.clear();
    }

    MainState state;
    RecordingLoungeView view;
    // Declared after state and view because members are initialised in declaration order, so both
    // exist when the session is built.
    LoungeSession session{state, view, earlier::sessionProfile()};
};

TEST_F(EarlierSessionTest, LoginSendsItsVersionWithoutScanOrServerFile)
{
    session.loginClicked("AX - Primary", "ann");
    EXPECT_TRUE(view.has("open 127.0.0.1:4000"));
    view.open = true;
    session.connected("10.0.0.5", "ann", "secret");

    ASSERT_EQ(view.written.size(), 2u);
    EXPECT_EQ(view.written[0], "~M~");
    ASSERT_TRUE(view.written[1].starts_with("~1~ann" + S));
    ASSERT_TRUE(view.written[1].ends_with(S + "v2beta7.5"));
    const std::string login = view.written[1];
    // The 7 skips "~1~ann" and one separator (6 + 1). The 10 drops the final separator and the 9
    // characters of "v2beta7.5". What remains is the password in digit form, which undigits turns
    // back into "secret".
    EXPECT_EQ(loungetest::undigits(login.substr(7, login.size() - 7 - 10)), "secret");
    EXPECT_FALSE(view.has("scan axcrc.rdn"));
    EXPECT_FALSE(view.has("lastUsed"));
    EXPECT_TRUE(view.has("resetMonitor"));
    EXPECT_TRUE(state.loggedIn);
    // None of these values were set in the fixture, so they come from the login with the earlier
    // profile.
    EXPECT_EQ(state.installFolder, "C:\\Program Files\\raceden\\");
    EXPECT_EQ(state.maxRacers, 8);
    EXPECT_EQ(state.raceDescription, "ann's Game");
    EXPECT_EQ(view.buttonMode, "login");
    EXPECT_EQ(view.chat, std::vector<std::string>{"Connected as ann"});
}

TEST_F(EarlierSessionTest, CreateAndJoinNeedNoScan)
{
    logIn();
    ASSERT_FALSE(state.scanOk);
    session.createClicked();
    EXPECT_EQ(view.raceDetails.size(), 1u);
    EXPECT_TRUE(view.boxes.empty());

    // A one-race list. As in every test here, quiet() follows the received bytes before anything
    // is checked.
    session.received("~5~~6~1" + S + "bob" + S + S + "Fun" + S + "Stock CD Off");
    session.quiet();
    session.raceSelected();
    EXPECT_TRUE(view.has("join on"));
    session.joinClicked(0);
    EXPECT_EQ(view.chat.back(), "Contacting Server please wait........");
    // Joining race 0 writes exactly this one message. No box is shown, because no scan was ever
    // needed.
    EXPECT_EQ(view.written, std::vector<std::string>{"~J~0" + S + "0"});
    EXPECT_TRUE(view.boxes.empty());

    // A "~F~" reply undoes the join. The chat shows both lines and the create button comes back.
    session.received("~F~");
    session.quiet();
    EXPECT_TRUE(view.has("login off"));
    EXPECT_TRUE(view.has("create on"));
    EXPECT_EQ(view.chat, (std::vector<std::string>{"Connection Resumed", "Unable to Join Race"}));
}

// "~9~" ends the login in every case; "Suspend" then goes to race mode, any other
// text to a box, an empty one to nothing.
TEST_F(EarlierSessionTest, EveryDisconnectEndsTheLoginFirst)
{
    struct Case {
        std::string payload;
        bool raceMode;
        bool box;
    };
    // Three payloads cover the three outcomes named above: race mode, a box, or neither.
    for (const Case& c : {Case{"Suspend", true, false}, Case{"Server closing", false, true}, Case{"", false, false}}) {
        logIn();
        view.boxes.clear();
        session.received("~9~" + c.payload);
        session.quiet();
        EXPECT_FALSE(state.loggedIn) << c.payload;
        EXPECT_TRUE(view.has("close")) << c.payload;
        EXPECT_FALSE(view.connected);
        EXPECT_EQ(view.buttonMode, "logout");
        EXPECT_EQ(view.chat, std::vector<std::string>{"Disconnected as ann"});
        EXPECT_TRUE(state.userName.empty());
        EXPECT_EQ(view.has("raceMode suspend Suspend"), c.raceMode) << c.payload;
        EXPECT_EQ(view.boxes.size(), c.box ? 1u : 0u) << c.payload;
    }
}

TEST_F(EarlierSessionTest, ConnectionErrorsAlwaysSayUnableToConnect)
{
    logIn();
    session.connectionError();
    EXPECT_EQ(view.chat.back(), kUnableToConnectLine);
}

TEST_F(EarlierSessionTest, NoTildeIsTyped)
{
    logIn();
    // Both bytes frame the messages on the wire ("~2~…" and the field separator), so neither can
    // be typed.
    EXPECT_FALSE(session.chatKey('~'));
    EXPECT_FALSE(session.chatKey('\xAC'));
    EXPECT_TRUE(session.chatKey('a'));
    // Pasted text is filtered whole.
    session.chatEnter("a~b" + S + "c");
    // The line is "~2~", the name, a colon and two spaces, the filtered text, a separator, and the
    // colour from the fixture written as hex.
    EXPECT_EQ(view.written, std::vector<std::string>{"~2~ann:  abc" + S + "12ABEF"});
}

// While the lounge is hidden, every "~P~" message of a read goes on by itself, also
// when it arrives split over reads; other messages are dropped.
TEST_F(EarlierSessionTest, RosterMessagesGoOnOneByOne)
{
    logIn();
    view.visible = false;
    // The first read holds a whole "~P~" message, a chat message and the start of a second "~P~".
    // The second read completes it. Only the two roster messages reach the view, and the chat
    // message is dropped.
    session.received("~P~1.2.3.4" + S + "Bob~2~hi~P~5.6.");
    session.received("7.8" + S + "Cy");
    session.quiet();
    EXPECT_EQ(view.roster, (std::vector<std::string>{"~P~1.2.3.4" + S + "Bob", "~P~5.6.7.8" + S + "Cy"}));
    EXPECT_TRUE(view.chat.empty());
}

// A registration or password request to a server whose port is not a number changes
// nothing: the next Login logs in.
TEST_F(EarlierSessionTest, AccountRequestOnABadPortThenLogin)
{
    // Request type 1 aimed at slot 1, whose port is not a number. It returns false and leaves
    // mode, payload and the opens count untouched.
    EXPECT_FALSE(session.accountRequest(1, "bob" + S + "123", "TZ - Primary"));
    EXPECT_EQ(view.chat.back(), kErrorConnectingLine);
    EXPECT_EQ(state.connectMode, 0);
    EXPECT_TRUE(state.accountPayload.empty());
    EXPECT_EQ(view.opens, 0);

    session.loginClicked("AX - Primary", "ann");
    view.open = true;
    session.connected("10.0.0.5", "ann", "pw");
    EXPECT_EQ(view.written.front(), "~M~");
    EXPECT_TRUE(state.loggedIn);

    // After a normal login, a type 2 request to a valid server succeeds and records its type and
    // payload.
    EXPECT_TRUE(session.accountRequest(2, "ann", "AX - Primary"));
    EXPECT_EQ(state.connectMode, 2);
    EXPECT_EQ(state.accountPayload, "ann");
}

}  // namespace
