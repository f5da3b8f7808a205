// The lounge test server itself, driven by a plain socket client: its login answer,
// relays, pieces, recording and closing, under the thread checks of the tsan build.
#include "tests/peers/sockets/LoungePeer.h"
#include "tests/peers/tests/WireClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using peers::LoungePeer;
// This separator joins the fields inside one lounge message.
const std::string S = peers::kLoungeSeparator;

using Client = peers::test::WireClient;

TEST(LoungePeerTest, AnswersLoginRelaysChatAndRecords)
{
    LoungePeer peer;
    peers::LoungeScript script;
    script.users = {"bob"};
    // A single race row. The login answer lists it as "~6~1" followed by its fields.
    script.races = {{"1", "bob", "x", "Fun", "Stock CD Off", "Open", "Coast", "40", "19:30"}};
    script.timeText = "10:11:12";
    peer.setScript(script);
    ASSERT_TRUE(peer.start());
    Client ann(peer.port());
    ASSERT_TRUE(ann.connected);
    // The peer records this login as two messages, "~M~" and "~1~", which is why three are
    // recorded once the chat arrives.
    ASSERT_TRUE(ann.send("~M~~1~ann" + S + "123" + S + "v3.16"));
    // The time text closes the login answer, so reading up to it collects the whole answer.
    const std::string answer = ann.readUntil("~T~10:11:12");
    EXPECT_NE(answer.find("~M~127.0.0.1~4~~3~bob~3~ann~5~~6~1" + S + "bob"), std::string::npos) << answer;

    ASSERT_TRUE(ann.send("~2~ann:  hi" + S + "FF0000"));
    EXPECT_NE(ann.readUntil("~2~ann:  hi" + S + "FF0000").find("~2~ann:  hi"), std::string::npos);
    ASSERT_TRUE(peer.waitForCode("~2~", 1, std::chrono::seconds(5)));
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 3u);
    // The second record is the "~1~" part, with name, password and version as its body.
    EXPECT_EQ(received[1], (LoungePeer::Message{1, "~1~", "ann" + S + "123" + S + "v3.16"}));
    EXPECT_EQ(peer.loggedInNames(), std::vector<std::string>{"ann"});

    // The three pieces are sent separately; the client reassembles them into "~3~carl~9~bye".
    peer.sendPieces({"~3~ca", "rl~", "9~bye"});
    peer.sendThenClose("~2~half");
    const std::string tail = ann.readUntil("~2~half");
    EXPECT_NE(tail.find("~3~carl~9~bye~2~half"), std::string::npos);
    EXPECT_TRUE(ann.closedByPeer());
}

TEST(LoungePeerTest, AccountConnectionIsClosedAfterItsMessage)
{
    LoungePeer peer;
    ASSERT_TRUE(peer.start());
    Client client(peer.port());
    // A "~U~" message is recorded once, and then the peer closes that connection.
    ASSERT_TRUE(client.send("~U~new" + S + "1" + S + "2"));
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_EQ(peer.receivedWithCode("~U~").size(), 1u);
}

}  // namespace
