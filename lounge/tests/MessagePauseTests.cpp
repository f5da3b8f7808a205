// The receive loop's quiet spells on the fake clock: a message whose second part comes
// after a pause (a TCP segment resent) is delivered whole; a message complete by its
// shape goes out 50 ms after the read that completed it, any other held one after 350 ms.
#include "lounge/LoungeSession.h"
#include "lounge/MessageShape.h"
#include "lounge/tests/RecordingLoungeView.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lounge;
using loungetest::RecordingLoungeView;

namespace {

// The one-byte field separator that the payloads below place between fields. It is built with an
// explicit length of 1, so the string holds exactly that byte.
const std::string S{"\xAC", 1};

// What one message leaves behind in the view and the state.
std::string summary(const RecordingLoungeView& view, const MainState& state)
{
    std::string text;
    // Each recorded list becomes its label, a colon, every entry in brackets and a newline, so
    // chat holding "hi" gives "chat:[hi]\n". Two runs compare equal only when every list holds the
    // same entries in the same order.
    auto add = [&text](const std::string& label, const std::vector<std::string>& lines) {
        text += label + ":";
        for (const std::string& line : lines)
            text += "[" + line + "]";
        text += "\n";
    };
    add("events", view.events);
    add("chat", view.chat);
    add("colours", view.colours);
    add("users", view.users);
    add("tracksets", view.tracksets);
    add("boxes", view.boxes);
    // One "race" line per recorded row, with the row's fields in order.
    for (const RaceRow& row : view.races)
        add("race", std::vector<std::string>(row.fields.begin(), row.fields.end()));
    text += "details:" + view.detailsLine + "\nclock:" + view.serverClock + "\naddress:" + state.ownAddress + "\n";
    return text;
}

// Each test installs its FakeClock as the platform clock and removes it afterwards, so every Run
// built inside a test reads the clock that the test advances.
class Pause : public ::testing::Test {
protected:
    // A fresh session that is logged in and connected. The members are declared in this order
    // because session is constructed from state and view.
    struct Run {
        MainState state;
        RecordingLoungeView view;
        LoungeSession session{state, view};

        Run()
        {
            // The server added here is the one named by loginClicked below.
            state.servers.addserver("AX - One", "127.0.0.1", 4000);
            state.gameSelector = "AX";
            session.loginClicked("AX - One", "ann");
            view.open = true;
            session.connected("10.0.0.5", "ann", "pw");
            // What login and connection wrote or showed is cleared, so seen() only reflects what
            // later received() calls produce.
            view.written.clear();
            view.events.clear();
            view.chat.clear();
            view.colours.clear();
        }
        std::string seen() const { return summary(view, state); }
    };

    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override { platform::setClock(nullptr); }

    platform::FakeClock clock;
};

struct Shape {
    std::string message;
    // Tested against completeByShape for the whole message; no strict prefix of the payload may
    // count as complete.
    bool complete;  // complete by its shape once whole
};

const std::vector<Shape> kMessages = {
    {"~2~bob:  line number" + S + "12ABEF", true},
    {"~2~a line without colour", false},
    {"~3~cleopatra", false},
    {"~6~1" + S + "Marta" + S + "default" + S + "Evening run" + S + "Stock CD Off" + S + "Waiting" + S + "Coast" +
         S + "35" + S + "19:30",
     true},
    {"~6~2" + S + "Jonas" + S + "default" + S + "Mods" + S + "Mods CD On" + S + "Racing" + S + "Harbour" + S + "60" +
         S + "soon",
     false},
    {"~T~18:42:07", true},
    {"~K~127.0.0.1" + S + "0", true},
    {"~W~bob" + S + "see you on track", false},
    {"~R~Coast, three laps", false},
    {"~I~12", false},
    {"~M~192.0.2.7", false},
    {"~C~default" + S + "pro" + S, false},
    {"~9~Server closing", false},
    {"~4~", true},
    {"~D~", true},
};

}  // namespace

TEST_F(Pause, PausesUpTo300msInsideAMessageNeverCutIt)
{
    for (const Shape& shape : kMessages) {
        Run whole;
        whole.session.received(shape.message);
        whole.session.quiet();
        const std::string expected = whole.seen();
        // Every inner cut from 1 to size-1, so both parts are non-empty.
        for (std::size_t cut = 1; cut < shape.message.size(); ++cut) {
            // 49 and 51 lie on either side of the 50 ms complete wait, and 300 stays below the 350
            // ms held wait. Since a prefix is never complete by shape, none of these pauses
            // reaches its wait.
            for (uint32_t pause : {0u, 49u, 51u, 200u, 300u}) {
                Run run;
                run.session.received(shape.message.substr(0, cut));
                clock.advance(pause);
                run.session.idle();  // the timer may fire at any time during the pause
                run.session.received(shape.message.substr(cut));
                // The held wait covers either wait, so -1 from idle() means nothing is left
                // pending.
                clock.advance(kHeldQuietMs);
                EXPECT_EQ(run.session.idle(), -1);
                EXPECT_EQ(run.seen(), expected) << shape.message << " cut at " << cut << " after " << pause << " ms";
            }
        }
    }
}

TEST_F(Pause, CompleteShapesGoAfter50msOthersAfter350ms)
{
    for (const Shape& shape : kMessages) {
        Run whole;
        whole.session.received(shape.message);
        whole.session.quiet();
        const std::string expected = whole.seen();

        Run run;
        const std::string before = run.seen();
        // No idle() runs during the 400 ms, and the wait is counted from the read that completes
        // the message, not from the first part.
        run.session.received(shape.message.substr(0, shape.message.size() - 1));
        clock.advance(400);
        run.session.received(shape.message.substr(shape.message.size() - 1));  // completes it
        const uint32_t wait = shape.complete ? kCompleteQuietMs : kHeldQuietMs;
        // idle() returns the milliseconds left until the flush. For a complete shape it gives 50
        // right after the read, 1 after 49 more ms, and -1 once the message is out.
        EXPECT_EQ(run.session.idle(), static_cast<int>(wait)) << shape.message;
        clock.advance(wait - 1);
        EXPECT_EQ(run.session.idle(), 1) << shape.message;
        EXPECT_EQ(run.seen(), before) << shape.message;
        clock.advance(1);
        EXPECT_EQ(run.session.idle(), -1);
        EXPECT_EQ(run.seen(), expected) << shape.message;
    }
}

TEST_F(Pause, MessagesFollowedByAMarkerNeedNoQuietSpell)
{
    Run run;
    // A following "~" marker ends a message at once, so "~3~ann" and the chat line are delivered
    // inside received(). The trailing "~3~bo" has no marker after it and is held.
    run.session.received("~3~ann~2~hi" + S + "000000~3~bo");
    EXPECT_EQ(run.view.users, std::vector<std::string>{"ann"});
    EXPECT_EQ(run.view.chat, std::vector<std::string>{"hi"});
    // "~3~bo" is not complete by shape, so it waits the held time.
    EXPECT_EQ(run.session.idle(), static_cast<int>(kHeldQuietMs));
    run.session.received("b");
    clock.advance(kHeldQuietMs);
    EXPECT_EQ(run.session.idle(), -1);
    EXPECT_EQ(run.view.users, (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(run.session.idle(), -1);  // nothing held
}

TEST(MessageShapeTest, PrefixesOfCompleteShapesAreNotComplete)
{
    for (const Shape& shape : kMessages) {
        const std::string code = shape.message.substr(0, 3);
        const std::string payload = shape.message.substr(3);
        // The first three characters are the code, such as "~2~", and the rest is the payload.
        EXPECT_EQ(completeByShape(code, payload), shape.complete) << shape.message;
        for (std::size_t n = 0; n < payload.size(); ++n)
            EXPECT_FALSE(completeByShape(code, payload.substr(0, n))) << shape.message << " at " << n;
    }
    // quietMsFor gives the held wait until the full code "~4~" has arrived.
    EXPECT_EQ(quietMsFor("~"), kHeldQuietMs);
    EXPECT_EQ(quietMsFor("~4"), kHeldQuietMs);
    EXPECT_EQ(quietMsFor("~4~"), kCompleteQuietMs);
    EXPECT_FALSE(completeByShape("~4~", "x"));
    // The colour field ends in G here, unlike the F in the accepted chat line, and is rejected.
    EXPECT_FALSE(completeByShape("~2~", "hi" + S + "12ABEG"));
}
