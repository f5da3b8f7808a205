// The lounge conversation without a window: login steps, dispatch, lists, chat,
// whisper, Create and Join, driven with byte strings and a recording view.
#include "lounge/LoungeSession.h"
#include "lounge/LoungeText.h"
#include "lounge/tests/RecordingLoungeView.h"
#include "lounge/tests/TestTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lounge;
using loungetest::RecordingLoungeView;

namespace {

// Built with an explicit length of one, so the single byte becomes a std::string that concatenates
// into the expected wire messages below.
const std::string S{"\xAC", 1};  // field separator

class SessionTest : public ::testing::Test {
protected:
    // Each test gets a fresh state with two servers, so "AX - One" on port 4000 sits in slot 0,
    // the slot that an unknown server name falls back to.
    SessionTest()
    {
        state.servers.addserver("AX - One", "127.0.0.1", 4000);
        state.servers.addserver("AX - Two", "127.0.0.2", 4002);
        state.gameSelector = "AX";
        // Sent chat lines end with this colour as the hex text "12ABEF", as the scan and chat
        // tests expect.
        state.chatColour = {0x12, 0xAB, 0xEF};
        // Gives the recording view the address of the state's scanOk flag.
        view.scanOk = &state.scanOk;
    }

    // A login connection that has opened.
    void logIn(const std::string& name = "ann", const std::string& password = "pw")
    {
        // Stands in for a completed login. It clicks, marks the view open, then calls connected()
        // in the same order as the full login test.
        session.loginClicked("AX - One", name);
        view.open = true;
        session.connected("10.0.0.5", name, password);
        // Clearing the records here means each test sees only what its own steps produce, not the
        // hello, login and "Connected as" lines.
        view.written.clear();
        view.events.clear();
        view.chat.clear();
    }

    MainState state;
    RecordingLoungeView view;
    // Declared after state and view because members are initialised in declaration order, and the
    // session is built from both.
    LoungeSession session{state, view};
};

TEST_F(SessionTest, LoginSendsHelloThenNameCodedPasswordAndVersion)
{
    session.loginClicked("AX - Two", "ann");
    EXPECT_TRUE(view.has("open 127.0.0.2:4002"));
    view.open = true;
    session.connected("10.0.0.5", "ann", "secret");

    ASSERT_GE(view.written.size(), 2u);
    EXPECT_EQ(view.written[0], "~M~");
    const std::string login = view.written[1];
    ASSERT_TRUE(login.starts_with("~1~ann" + S));
    ASSERT_TRUE(login.ends_with(S + "v3.16"));
    // Strips the fixed ends. "~1~ann" plus the separator is 7 bytes, and the separator plus
    // "v3.16" is 6 bytes, so what is left is the coded password alone.
    const std::string coded = login.substr(7, login.size() - 7 - 6);
    EXPECT_EQ(loungetest::undigits(coded), "secret");
    // The plain password never appears in the sent bytes.
    EXPECT_EQ(coded.find("secret"), std::string::npos);

    EXPECT_TRUE(state.loggedIn);
    EXPECT_EQ(state.loginName, "ann");
    EXPECT_EQ(state.raceDescription, "ann's Game");
    EXPECT_EQ(state.raceType, "Stock CD Off");
    EXPECT_EQ(state.maxRacers, 8);
    // -1 is also the value a disconnect leaves, as ServerClosingMidMessageLeavesCleanLogout
    // checks.
    EXPECT_EQ(state.raceRow, -1);
    EXPECT_EQ(view.localAddress, "10.0.0.5");
    EXPECT_TRUE(view.connected);
    EXPECT_TRUE(view.has("scan axcrc.rdn"));
    EXPECT_TRUE(view.has("lastUsed"));
    EXPECT_EQ(view.buttonMode, "login");
    EXPECT_EQ(view.chat, std::vector<std::string>{"Connected as ann  >> Scanning - Please Wait <<"});
    // A clean scan at login reports nothing: the only messages are the two above.
    EXPECT_EQ(view.written.size(), 2u);
}

TEST_F(SessionTest, ScanWithErrorsAtLoginReportsCount)
{
    // With three scan errors the scan is reported in chat. Both lines carry the login name and the
    // chat colour suffix.
    view.scanErrors = 3;
    logIn();
    session.scanClicked();
    ASSERT_EQ(view.written.size(), 2u);
    EXPECT_EQ(view.written[0], "~2~ann:  AX CRC check Started" + S + "12ABEF");
    EXPECT_EQ(view.written[1], "~2~ann:  AX CRC check Finished with 3 errors" + S + "12ABEF");
}

TEST_F(SessionTest, ServerChoiceAndUserNameChecks)
{
    // An unknown server name still opens slot 0's address and port.
    session.loginClicked("no such server", "ann");
    EXPECT_TRUE(view.has("open 127.0.0.1:4000"));  // slot 0
    view.events.clear();
    session.loginClicked("AX - One", "");
    EXPECT_EQ(view.chat.back(), kNoUserNameLine);
    // A name of nothing but characters the wire cannot carry is no name.
    session.loginClicked("AX - One", "~~\xAC");
    EXPECT_EQ(view.chat.back(), kNoUserNameLine);
    // Only the first click opened a connection. Both refused names opened nothing.
    EXPECT_EQ(view.opens, 1);

    // With no servers at all, login shows only the connecting error line.
    MainState empty;
    RecordingLoungeView otherView;
    LoungeSession other(empty, otherView);
    other.loginClicked("", "ann");
    EXPECT_EQ(otherView.chat, std::vector<std::string>{kErrorConnectingLine});
}

TEST_F(SessionTest, AccountConnectionsSendOnlyTheirMessage)
{
    // Mode 1 sends a ~U~ message and mode 2 a ~Y~ message, each with the state's payload. Either
    // way the mode drops back to 0 and no login follows.
    for (int mode : {1, 2}) {
        state.connectMode = mode;
        state.accountPayload = "bob" + S + "123";
        view.open = true;
        view.written.clear();
        view.events.clear();
        session.connected("10.0.0.5", "bob", "pw");
        EXPECT_EQ(view.written, std::vector<std::string>{(mode == 1 ? "~U~bob" : "~Y~bob") + S + "123"});
        EXPECT_EQ(state.connectMode, 0);
        EXPECT_FALSE(state.loggedIn);
        EXPECT_FALSE(view.has("mode login"));
        EXPECT_FALSE(view.has("scan axcrc.rdn"));
    }
}

TEST_F(SessionTest, FailedAccountConnectionTurnsBackIntoLogin)
{
    state.connectMode = 1;
    // A failed account connection resets the mode and shows the unable-to-connect line.
    session.connectionError();
    EXPECT_EQ(state.connectMode, 0);
    EXPECT_EQ(view.chat.back(), kUnableToConnectLine);

    state.connectMode = 2;
    // Clicking login also clears an account mode, so the next connected() sends the hello "~M~"
    // instead of an account message.
    session.loginClicked("AX - One", "ann");
    EXPECT_EQ(state.connectMode, 0);
    view.open = true;
    session.connected("10.0.0.5", "ann", "pw");
    EXPECT_EQ(view.written.front(), "~M~");
}

TEST_F(SessionTest, ListsClockAndAddressFromOneRead)
{
    logIn();
    // One read carries a list reset, three users, the server clock and the own address. An
    // incoming ~M~ sets the address; the outgoing ~M~ is the hello.
    session.received("~4~~3~ann~3~bob~3~cleo~T~18:42:07~M~192.0.2.7");
    session.quiet();
    EXPECT_EQ(view.users, (std::vector<std::string>{"ann", "bob", "cleo"}));
    EXPECT_EQ(session.users(), view.users);
    // Only hours and minutes of "18:42:07" are shown.
    EXPECT_EQ(view.serverClock, "18:42");
    EXPECT_EQ(state.ownAddress, "192.0.2.7");
    // Five characters, the same hours-and-minutes length as the server clock.
    EXPECT_EQ(view.localClock.size(), 5u);
    EXPECT_GE(view.focusCount, 6);
}

TEST_F(SessionTest, LastMessageOfReadArrivesOnQuiet)
{
    logIn();
    // The last message in a read may still grow in the next read, so "bob" waits until quiet()
    // flushes it.
    session.received("~3~ann~3~bob");
    EXPECT_EQ(view.users, std::vector<std::string>{"ann"});
    session.quiet();
    EXPECT_EQ(view.users, (std::vector<std::string>{"ann", "bob"}));
}

TEST_F(SessionTest, SplitAndMergedReadsLoseNothing)
{
    logIn();
    // Split inside a payload, inside a marker, and right after a marker's first "~".
    for (const char* read : {"~3~an", "n~", "3~bob~", "2~hi", "~3~cl", "eo~4", "~~3~dan"})
        session.received(read);
    session.quiet();
    EXPECT_EQ(view.users, std::vector<std::string>{"dan"});
    EXPECT_EQ(view.chat.back(), "hi");
    // 150 messages in one read: more than one splitter batch.
    std::string many = "~4~";
    for (int i = 0; i < 150; ++i)
        many += "~3~u" + std::to_string(i);
    session.received(many);
    session.quiet();
    ASSERT_EQ(view.users.size(), 150u);
    EXPECT_EQ(view.users.back(), "u149");
}

TEST_F(SessionTest, SuspendLogoutAndRaceModeCodes)
{
    logIn();
    // A ~9~ with text switches the race mode to suspend without ending the login.
    session.received("~9~Suspend");
    session.quiet();
    EXPECT_TRUE(view.has("raceMode suspend Suspend"));
    EXPECT_TRUE(state.loggedIn);
    EXPECT_FALSE(view.has("close"));

    // ~N~ and ~Q~ are in the read, but nothing about them is asserted here.
    session.received("~D~~K~10.1.2.3" + S + "x~H~~I~7~N~a" + S + "b~Q~ignored");
    session.quiet();
    EXPECT_TRUE(view.has("raceMode host "));
    EXPECT_TRUE(view.has("raceMode redirect 10.1.2.3" + S + "x"));
    EXPECT_TRUE(view.has("idleCheck"));
    EXPECT_TRUE(view.has("info 7"));

    // An empty ~9~ ends the login quietly: the connection is closed and no box is shown.
    session.received("~9~");
    session.quiet();
    EXPECT_FALSE(state.loggedIn);
    EXPECT_TRUE(view.has("close"));
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(view.buttonMode, "logout");

    logIn();
    // ~9~ with text ends the login with a box. "ann", added before it, is cleared with the login,
    // and "~3~late" after it is dropped.
    session.received("~3~ann~9~Kicked by the server~3~late");
    session.quiet();
    EXPECT_EQ(view.boxes, std::vector<std::string>{"Kicked by the server"});
    EXPECT_TRUE(view.users.empty());  // what followed belonged to the ended login
    EXPECT_TRUE(state.userName.empty());
    EXPECT_FALSE(view.connected);
}

TEST_F(SessionTest, ReadsDuringAModalBoxQueueInOrder)
{
    logIn();
    bool nested = false;
    // Runs while the box is open. The nested flag stops it from re-entering if a later message
    // opens another box.
    view.duringBox = [&] {
        if (nested)
            return;
        nested = true;
        // A nested event loop delivers a further read while the box is open.
        session.received("~3~cleo~3~dan");
        session.quiet();
        EXPECT_TRUE(view.users.empty()) << "a nested read was dispatched inside the box";
    };
    // The ~I~ message opens the box. Its read's users, then the nested read's users, are handled
    // only after the box closes, in arrival order.
    session.received("~I~5~3~ann~3~bob");
    session.quiet();
    EXPECT_EQ(view.users, (std::vector<std::string>{"ann", "bob", "cleo", "dan"}));
}

TEST_F(SessionTest, HiddenWindowForwardsRosterAndDropsTheRest)
{
    logIn();
    // With the window hidden, chat lines are dropped. The two ~P~ messages reach the roster joined
    // as one raw string.
    view.visible = false;
    session.received("~2~hello" + S + "FF0000");
    session.received("~P~10.0.0.9" + S + "bob~P~10.0.0.8" + S + "cleo");
    session.quiet();
    EXPECT_TRUE(view.chat.empty());
    EXPECT_EQ(view.roster, std::vector<std::string>{"~P~10.0.0.9" + S + "bob~P~10.0.0.8" + S + "cleo"});
}

TEST_F(SessionTest, ServerClosingMidMessageLeavesCleanLogout)
{
    logIn();
    // The read ends inside a ~2~ line. The disconnect drops that fragment and empties every list
    // and the chat.
    session.received("~4~~3~ann~5~~6~0" + S + "ann~2~half a li");
    session.disconnected();
    EXPECT_FALSE(state.loggedIn);
    EXPECT_TRUE(view.users.empty());
    EXPECT_TRUE(view.races.empty());
    EXPECT_TRUE(view.chat.empty());
    EXPECT_EQ(state.raceRow, -1);
    EXPECT_EQ(view.buttonMode, "logout");
    EXPECT_FALSE(view.connected);
    EXPECT_TRUE(view.boxes.empty());

    // Nothing of the old connection joins the next one.
    logIn();
    // The leading "ne" would complete the old fragment if any of it had been kept. Instead only
    // "bob" arrives and the chat stays empty.
    session.received("ne~3~bob");
    session.quiet();
    EXPECT_EQ(view.users, std::vector<std::string>{"bob"});
    EXPECT_TRUE(view.chat.empty());
}

TEST_F(SessionTest, ChatLinesAndWhispersShown)
{
    logIn();
    // A line without a colour field is shown in the current colour. A whisper without a separator
    // is shown with an empty sender.
    session.received("~2~bob:  hi" + S + "00FF00~2~no colour~W~cleo" + S + "psst~W~bare");
    session.quiet();
    EXPECT_EQ(view.chat, (std::vector<std::string>{"bob:  hi", "no colour", "Whisper from cleo: psst",
                                                   "Whisper from : bare"}));
    EXPECT_EQ(view.colours, (std::vector<std::string>{"00FF00", "current"}));
    EXPECT_TRUE(view.has("sound rdn"));
}

struct KeyCase {
    const char* name;
    std::string typed;
    std::string kept;  // in the input box
};

// chatKey says whether a typed key may stay in the input box. tildeCount is reset for each case so
// one case does not affect the next.
TEST_F(SessionTest, ChatKeyFilter)
{
    const KeyCase cases[] = {
        {"no tilde: the send would drop it", "a~b~c", "abc"},
        {"not even a first one", "~x", "x"},
        {"no separator", "x\xACy", "xy"},
        {"plain", "hello", "hello"},
    };
    for (const KeyCase& c : cases) {
        state.tildeCount = 0;
        std::string kept;
        for (char key : c.typed)
            if (session.chatKey(key))
                kept += key;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// chatEnter filters the whole line, because pasted text skips chatKey. It removes every '~' and
// separator byte, then prefixes the name and appends the colour.
TEST_F(SessionTest, ChatSendFiltersWholeLine)
{
    logIn();
    struct {
        std::string input;
        std::vector<std::string> sent;
    } cases[] = {
        {"hello", {"~2~ann:  hello" + S + "12ABEF"}},
        {"", {}},
        // Pasted text never passed the key filter.
        {"~K~10.0.0.1" + S + "x", {"~2~ann:  K10.0.0.1x" + S + "12ABEF"}},
        {"~9~Suspend", {"~2~ann:  9Suspend" + S + "12ABEF"}},
        {"~~" + S, {}},
    };
    for (const auto& c : cases) {
        view.written.clear();
        view.events.clear();
        state.tildeCount = 1;
        session.chatEnter(c.input);
        EXPECT_EQ(view.written, c.sent) << c.input;
        EXPECT_TRUE(view.has("emptyInput"));
        // Only an empty input leaves tildeCount at the 1 set above.
        EXPECT_EQ(state.tildeCount, c.input.empty() ? 1 : 0);
    }
}

TEST_F(SessionTest, WhisperToUserRaceOrNobody)
{
    logIn();
    // Two race rows: row 0 hosted by bob and row 1 by cleo.
    session.received("~5~~6~0" + S + "bob" + S + S + "Fun" + S + "Stock CD Off~6~1" + S + "cleo");
    session.quiet();

    // A named user wins over the selected race, and '~' is removed from the text.
    session.whisperClicked("dan", 1, "hi ~there");
    EXPECT_EQ(view.written.back(), "~W~dan" + S + "hi there");
    EXPECT_EQ(view.chat.back(), "Whispered to dan: hi there");

    // With no user chosen, the whisper goes to race row 1 as ~J~, and the chat names that row's
    // host.
    session.whisperClicked(std::nullopt, 1, "race");
    EXPECT_EQ(view.written.back(), "~J~1" + S + "race");
    EXPECT_EQ(view.chat.back(), "Whispered to cleo: race");

    const std::size_t sent = view.written.size();
    // An empty message, no target, and an out-of-range row 7 each send nothing and show a box
    // instead.
    session.whisperClicked("dan", std::nullopt, "");
    session.whisperClicked(std::nullopt, std::nullopt, "hi");
    session.whisperClicked(std::nullopt, 7, "hi");
    EXPECT_EQ(view.written.size(), sent);
    EXPECT_EQ(view.boxes, (std::vector<std::string>{kTypeFirstMessage, kNoSelectionMessage, kNoSelectionMessage}));
}

TEST_F(SessionTest, RaceListRowsDetailsAndJoin)
{
    state.scanOk = true;
    logIn();
    // The "~6~stale" before ~5~ is dropped when ~5~ clears the list. Three rows follow, and the
    // state's row and race type come from the last one, at index 2.
    session.received("~6~stale~5~~6~1" + S + "ann" + S + "f3" + S + "Fun" + S + "Stock CD Off" + S + "Open" + S +
                     "Rome" + S + "40" + S + "12:00" + S + "extra" + "~6~2" + S + "bob~6~3" + S + "cleo" + S +
                     S + "Go" + S + "Mods CD On");
    session.quiet();
    ASSERT_EQ(view.races.size(), 3u);
    EXPECT_EQ(state.raceRow, 2);
    EXPECT_EQ(state.raceHosts, (std::vector<std::string>{"ann", "bob", "cleo"}));
    EXPECT_EQ(state.raceType, "Mods CD On");
    // From fields 1, ann, f3, Fun, Stock CD Off, Open, Rome, 40, 12:00, extra, the third field is
    // not shown, description and type are joined with " - ", the time keeps what follows it, and
    // the count moves to the end.
    const std::array<std::string, 7> first{"1", "ann", "Fun - Stock CD Off", "Open", "Rome",
                                           "12:00" + S + "extra", "40"};
    EXPECT_EQ(view.races[0].columns(), first);
    // A row with only id and host still shows the " - " join.
    EXPECT_EQ(view.races[1].columns()[2], " - ");

    session.raceSelected();
    EXPECT_TRUE(view.has("join on"));
    EXPECT_TRUE(view.has("showDetails"));
    // Clicking a row records its host and asks the server for details with ~R~. The reply fills
    // the details line.
    session.raceClicked(1);
    EXPECT_EQ(state.selectedRaceHost, "bob");
    EXPECT_EQ(view.written.back(), "~R~1");
    session.received("~R~Rome, 3 laps");
    session.quiet();
    EXPECT_EQ(view.detailsLine, "Rome, 3 laps");

    // The field after the row is 0 or 1, following mixerPresent.
    session.joinClicked(2);
    EXPECT_EQ(view.written.back(), "~J~2" + S + "0");
    state.mixerPresent = true;
    session.joinClicked(0);
    EXPECT_EQ(view.written.back(), "~J~0" + S + "1");
    const std::size_t sent = view.written.size();
    // No selection, and row 3 past the last row 2, each send nothing.
    session.joinClicked(std::nullopt);
    session.joinClicked(3);
    EXPECT_EQ(view.written.size(), sent);
    EXPECT_EQ(view.chat.back(), kNoRaceSelectedLine);
}

TEST_F(SessionTest, CreateAndJoinNeedScan)
{
    // One scan error leaves the scan failed, so create and join each ask for a scan first and send
    // nothing.
    view.scanErrors = 1;
    logIn();
    session.received("~5~~6~0" + S + "bob");
    session.quiet();
    session.createClicked();
    session.joinClicked(0);
    EXPECT_EQ(view.boxes, (std::vector<std::string>{kScanFirstConfirm, kScanFirstConfirm}));
    EXPECT_TRUE(view.written.empty());
    EXPECT_TRUE(view.raceDetails.empty());
    EXPECT_FALSE(state.createdRace);

    state.scanOk = true;
    // With the scan passed but no login, both actions only show the login line.
    state.loggedIn = false;
    session.createClicked();
    session.joinClicked(0);
    EXPECT_EQ(view.chat.back(), kPleaseLoginLine);
    EXPECT_TRUE(view.written.empty());
}

TEST_F(SessionTest, CreateOpensRaceDetailsAndAddRaceSends)
{
    state.scanOk = true;
    logIn();
    // The field after the last separator is not a trackset, just as tracksetItems drops "only".
    session.received("~C~default" + S + "alt" + S + "end");
    session.quiet();
    EXPECT_EQ(view.tracksets, (std::vector<std::string>{"default", "alt"}));

    bool added = false;
    view.onRaceDetails = [&] {
        // "x" is refused as a racer count and nothing is sent. The second call succeeds once '~'
        // and the separator are removed from the description, giving "Funrun".
        EXPECT_FALSE(session.addRace("Fun", "Stock CD On", "default", "x"));
        EXPECT_TRUE(view.written.empty());
        added = session.addRace("Fun~" + S + "run", "Stock CD On", "default", "6");
    };
    session.createClicked();
    ASSERT_EQ(view.raceDetails.size(), 1u);
    const RaceDetailsSetup& setup = view.raceDetails[0];
    EXPECT_EQ(setup.host, "ann");
    EXPECT_EQ(setup.description, "ann's Game");
    EXPECT_EQ(setup.raceTypes.size(), 13u);
    EXPECT_FALSE(setup.tracksetEnabled);
    EXPECT_TRUE(added);
    EXPECT_TRUE(state.createdRace);
    EXPECT_TRUE(state.raceStarted);
    EXPECT_EQ(view.written, std::vector<std::string>{"~5~default" + S + "Funrun" + S + "Stock CD On" + S + "6" + S +
                                                     S + "0" + S});

    view.raceDetails.clear();
    // Once a race has been started, Create only shows kRaceStartedLine.
    session.createClicked();
    EXPECT_EQ(view.chat.back(), kRaceStartedLine);
    EXPECT_TRUE(view.raceDetails.empty());
}

TEST_F(SessionTest, JoinRefused)
{
    state.scanOk = true;
    logIn();
    // The chat ends up with exactly these two lines, so the text "x" itself is not shown.
    session.received("~2~x~F~");
    session.quiet();
    EXPECT_EQ(view.chat, (std::vector<std::string>{kConnectionResumedLine, kUnableToJoinLine}));
    EXPECT_TRUE(view.has("login off"));
    EXPECT_TRUE(view.has("create on"));
}

TEST_F(SessionTest, LogoutButtonUndoesRedirect)
{
    logIn();
    session.logoutClicked();
    ASSERT_GE(view.events.size(), 2u);
    // Undoing the redirect is the first thing the logout does, before any other view event.
    EXPECT_EQ(view.events[0], "undoRedirect");
    EXPECT_FALSE(state.loggedIn);
}

TEST(RaceListTest, TracksetsMaxRacersAndTypes)
{
    EXPECT_TRUE(tracksetItems("").empty());
    EXPECT_EQ(tracksetItems("a\xAC"), std::vector<std::string>{"a"});
    EXPECT_TRUE(tracksetItems("only").empty());
    // Counts above 8, zero and overflowing text all become "8". Empty or non-digit text is
    // returned as typed.
    const std::pair<const char*, const char*> racers[] = {{"9", "8"}, {"0", "8"}, {"5", "5"}, {"", ""},
                                                           {"x", "x"}, {"99999999999", "8"}};
    for (const auto& [typed, kept] : racers)
        EXPECT_EQ(clampedMaxRacers(typed), kept) << typed;
    // Each game has its own type list, and an unknown game has none.
    EXPECT_EQ(raceTypesOf("TZ").front(), "Stock CD on");
    EXPECT_TRUE(raceTypesOf("XX").empty());
    EXPECT_EQ(raceRowOf("a").columns()[0], "a");
}

TEST(LoungeTextTest, LinksAndSchemes)
{
    const auto links = findLinks("see http://a.example/x, www.b.example. and mailto:c@d.example or javascript:x");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].address, "http://a.example/x");
    EXPECT_EQ(links[1].address, "http://www.b.example");
    EXPECT_EQ(links[2].address, "mailto:c@d.example");
    // A scheme inside a word, or a scheme with nothing after it, gives no link.
    EXPECT_TRUE(findLinks("nohttp://x").empty());
    EXPECT_TRUE(findLinks("http://").empty());
    // Only http and https, in any case, and mailto count as openable.
    for (const char* good : {"http://x", "HTTPS://x", "mailto:a@b"})
        EXPECT_TRUE(isOpenableLink(good)) << good;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "/bin/sh", ""})
        EXPECT_FALSE(isOpenableLink(bad)) << bad;
}

}  // namespace
