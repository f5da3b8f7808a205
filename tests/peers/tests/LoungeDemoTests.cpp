// The demo lounge in race mode, driven by plain socket clients that speak as raceden
// ("v3.16") and raceden2 ("v2beta7.5") do: the race list follows a hosted race through
// the statuses its host reports and drops it when the host is back in the lounge, logs
// in anew or goes; the host's race window gets the scripted racers' roster lines; the
// race details line names a race as its row does; results are told in words, to the
// racer once it is back in the lounge, in the words of its client. A report the demo
// cannot read is logged and dropped, and the demo goes on answering.
#include "lounge/tests/TestTexts.h"
#include "tests/peers/demo/LoungeDemo.h"
#include "tests/peers/sockets/LoungePeer.h"
#include "tests/peers/tests/WireClient.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using loungetest::digits;
using peers::LoungePeer;
using Client = peers::test::WireClient;
const std::string S = peers::kLoungeSeparator;

// The demo's two scripted races, as the race list sends them.
const std::string kScriptedRaces = "~5~~6~1" + S + "Marta" + S + "default" + S + "Evening run" + S + "Stock CD Off" +
                                   S + "Waiting" + S + "Coast" + S + "35" + S + "19:30" + "~6~2" + S + "Jonas" + S +
                                   "default" + S + "Mods only" + S + "Mods CD On" + S + "Racing" + S + "Harbour" + S +
                                   "60" + S + "19:05";

std::string ownRace(const std::string& host, const std::string& status)
{
    return "~6~3" + S + host + S + "default" + S + host + "'s Game" + S + "Stock CD Off" + S + status + S;
}

// A result report as a lounge client codes it: "aa" plain, every other field coded.
std::string resultReport(const std::string& name, const std::string& time, const std::string& car,
                         const std::string& modified, const std::string& host)
{
    const std::string values[][2] = {{"a", name},     {"b", time}, {"c", "8"},  {"d", "1"},      {"e", car},
                                     {"f", modified}, {"g", host}, {"h", "4"},  {"i", "0"},      {"j", "Quiver"}};
    std::string report = "~G~aa=Quiver";
    for (const auto& [key, value] : values)
        report += "&" + key + "=" + digits(value);
    return report;
}

class LoungeDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peers::LoungeDemoOptions options;
        options.raceMode = true;
        options.print = [this](const std::string& line) {
            const std::lock_guard<std::mutex> guard(m_printedLock);
            m_printed.push_back(line);
        };
        options.complain = [this](const std::string& line) {
            const std::lock_guard<std::mutex> guard(m_printedLock);
            m_complaints.push_back(line);
        };
        peers::setUpLoungeDemo(peer, options);
        ASSERT_TRUE(peer.start());
    }

    // Logs in with the client's version text and reads the login's answer.
    static void logIn(Client& client, const std::string& name, const std::string& version)
    {
        ASSERT_TRUE(client.connected);
        ASSERT_TRUE(client.send("~M~~1~" + name + S + "coded" + S + version));
        ASSERT_NE(client.readUntil("~T~").find("~T~"), std::string::npos);
    }

    static void createRace(Client& host, const std::string& name)
    {
        host.forget();
        ASSERT_TRUE(host.send("~5~default" + S + name + "'s Game" + S + "Stock CD Off" + S + "8" + S + S + "0" + S));
        ASSERT_NE(host.readUntil("~D~").find("~D~"), std::string::npos);
    }

    std::vector<std::string> printed()
    {
        const std::lock_guard<std::mutex> guard(m_printedLock);
        return m_printed;
    }
    std::vector<std::string> complaints()
    {
        const std::lock_guard<std::mutex> guard(m_printedLock);
        return m_complaints;
    }

    LoungePeer peer;

private:
    std::mutex m_printedLock;
    std::vector<std::string> m_printed;
    std::vector<std::string> m_complaints;
};

TEST_F(LoungeDemoTest, HostedRaceRunsThroughTheListAndItsResultIsToldInWords)
{
    Client ann(peer.port()), bob(peer.port());
    logIn(ann, "ann", "v3.16");
    logIn(bob, "bob", "v3.16");

    // The details line names the race as its row does: row 1 is pit 2.
    ann.forget();
    ASSERT_TRUE(ann.send("~R~1"));
    EXPECT_NE(ann.readUntil("hosted by Jonas").find("~R~Pit 2: Mods only (Mods CD On) hosted by Jonas"), std::string::npos);

    bob.forget();
    createRace(ann, "ann");
    EXPECT_NE(bob.readUntil(ownRace("ann", "Waiting")).find(kScriptedRaces + ownRace("ann", "Waiting")),
              std::string::npos);

    // The race window opens: the host learns the scripted racers, the list the status.
    bob.forget();
    ann.forget();
    ASSERT_TRUE(ann.send("~A~Opening"));
    const std::string roster = ann.readUntil("~P~127.0.0.3" + S + "Jonas");
    EXPECT_NE(roster.find("~P~127.0.0.2" + S + "Marta"), std::string::npos) << roster;
    EXPECT_NE(roster.find("~P~127.0.0.3" + S + "Jonas"), std::string::npos) << roster;
    EXPECT_NE(bob.readUntil(ownRace("ann", "Opening")).find(ownRace("ann", "Opening")), std::string::npos);
    bob.forget();
    ASSERT_TRUE(ann.send("~A~Racing"));
    EXPECT_NE(bob.readUntil(ownRace("ann", "Racing")).find(ownRace("ann", "Racing")), std::string::npos);

    bob.forget();
    ASSERT_TRUE(ann.send(resultReport("ann", "5000", "A0", "0", "ann")));
    const std::string told = "Race desk, ann's race: ann finished in 1:18.12 driving the Roadster (stock).";
    const std::string chat = bob.readUntil(told);
    EXPECT_NE(chat.find("~2~Priya:  " + told + S + "0000C0"), std::string::npos) << chat;
    EXPECT_EQ(chat.find("a=ann"), std::string::npos);
    bool printedDecoded = false;
    for (const std::string& line : printed())
        printedDecoded = printedDecoded || line.find("race report from ann: G: a=ann b=5000 c=8 d=1 e=A0") != std::string::npos;
    EXPECT_TRUE(printedDecoded);

    // Back in the lounge: the race is over, and its host hears that the result arrived.
    bob.forget();
    ann.forget();
    ASSERT_TRUE(ann.send("~X~"));
    const std::string list = bob.readUntil(kScriptedRaces);
    EXPECT_NE(list.find(kScriptedRaces), std::string::npos);
    EXPECT_EQ(list.find("ann's Game"), std::string::npos) << list;
    const std::string back = ann.readUntil("History too.");
    EXPECT_NE(back.find("~2~Marta:  Your result reached the lounge, ann: ann finished in 1:18.12 driving the Roadster "
                        "(stock). It is in your AX History too." + S + "C00000"),
              std::string::npos)
        << back;
}

TEST_F(LoungeDemoTest, EarlierClientHearsOfNoHistoryWindow)
{
    Client cy(peer.port());
    logIn(cy, "cy", "v2beta7.5");
    createRace(cy, "cy");
    ASSERT_TRUE(cy.send("~A~Opening"));
    ASSERT_TRUE(cy.send(resultReport("Marta", "6400", "41", "1", "cy")));
    const std::string told = "Race desk, cy's race: Marta finished in 1:40.00 driving the Falcon (modified).";
    EXPECT_NE(cy.readUntil(told).find(told), std::string::npos);
    cy.forget();
    ASSERT_TRUE(cy.send("~X~"));
    const std::string back = cy.readUntil("(modified).");
    EXPECT_NE(back.find("Your race's results reached the lounge, cy: Marta finished in 1:40.00 driving the Falcon "
                        "(modified)."),
              std::string::npos)
        << back;
    EXPECT_EQ(back.find("AX History"), std::string::npos);
}

// A report whose fields are not digit-coded is logged with its bytes and dropped: nothing
// printed, nothing told; the connection and the demo go on, and a whisper after it is
// answered.
TEST_F(LoungeDemoTest, ReportItCannotReadIsLoggedAndDropped)
{
    const struct {
        std::string report;
        bool readable;
    } cases[] = {
        {"~G~aa=x&a=000000xyz", false},  // letters where digits go
        {"~G~aa=x&a=147148", true},      // an empty name, coded as the lounge codes it
        {"~Q~aa=x&a=1471482", false},    // not whole groups
        {"~G~aa=x&b=147148 55", false},  // a space in a group
        {"~G~aa=x&a=147148999", false},  // a group that names no byte
        {"~Q~aa=x&a=147148-01", false},  // a sign
    };
    Client eve(peer.port()), bob(peer.port());
    logIn(eve, "eve", "v3.16");
    logIn(bob, "bob", "v3.16");
    std::size_t expected = 0;
    for (const auto& [report, readable] : cases) {
        expected += readable ? 0 : 1;
        eve.forget();
        ASSERT_TRUE(eve.send(report));
        ASSERT_TRUE(eve.send("~W~Marta" + S + "are you there?"));
        const std::string reply = "~W~Marta" + S + "Hi! Create a race and I will look out for it.";
        EXPECT_NE(eve.readUntil(reply).find(reply), std::string::npos) << report;
        const std::vector<std::string> said = complaints();
        ASSERT_EQ(said.size(), expected) << report;
        if (!readable) {
            EXPECT_EQ(said.back(), "lounge-demo-server: cannot read a race report from eve (a field is not "
                                   "digit-coded): " + report);
        }
    }
    // Only the readable report was printed and told.
    std::size_t reports = 0;
    for (const std::string& line : printed())
        reports += line.find("race report from eve") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    bob.forget();
    ASSERT_TRUE(eve.send("~2~hello all" + S + "000000"));
    const std::string chat = bob.readUntil("Hello eve!");
    EXPECT_NE(chat.find("Hello eve!"), std::string::npos);
    EXPECT_EQ(chat.find("xyz"), std::string::npos);
}

// A race does not outlive its host's connection, nor a new login of its host.
TEST_F(LoungeDemoTest, RaceEndsWhenItsHostGoesOrLogsInAnew)
{
    Client bob(peer.port());
    logIn(bob, "bob", "v3.16");
    for (const bool reconnect : {false, true}) {
        auto ann = std::make_unique<Client>(peer.port());
        logIn(*ann, "ann", "v3.16");
        createRace(*ann, "ann");
        ASSERT_TRUE(ann->send("~A~Racing"));
        ASSERT_NE(bob.readUntil(ownRace("ann", "Racing")).find(ownRace("ann", "Racing")), std::string::npos);
        bob.forget();
        std::unique_ptr<Client> again;
        if (reconnect) {
            // A new login while the old connection is still open.
            again = std::make_unique<Client>(peer.port());
            logIn(*again, "ann", "v3.16");
        } else {
            ann->close();
        }
        const std::string list = bob.readUntil(kScriptedRaces);
        EXPECT_NE(list.find(kScriptedRaces), std::string::npos) << reconnect;
        EXPECT_EQ(list.find("ann's Game"), std::string::npos) << reconnect << list;
        ann.reset();
        again.reset();
        bob.readUntil("~4~");  // the user list after ann left
        bob.forget();
    }
}

}  // namespace
