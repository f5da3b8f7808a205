// The room server of the test peers, driven by plain sockets: the lobby's SERVER_INFO
// naming it, its plays for two players in a room, and what tests can script.
#include "tests/peers/sockets/RoomPeer.h"

#include <gtest/gtest.h>

#include "tests/peers/tests/WireClient.h"

namespace {

using namespace std::chrono_literals;
using peers::LobbyPeer;
using peers::RoomPeer;
using Client = peers::test::WireClient;
namespace wire = peers::wire;

// Packs each value as a u32 in order and returns only the body, with no message header.
std::string words(std::initializer_list<uint32_t> values)
{
    wire::Writer w;
    for (uint32_t value : values)
        w.u32(value);
    return w.body();
}

// A user record, a u32 10 and a version text under opcode 0x100. Player waits for 0x120 after
// sending it.
std::string login(uint32_t userId, const std::string& name)
{
    wire::Writer w;
    w.bytes(wire::userRecord(userId, name)).u32(10).text("4.1.0.0");
    return wire::message(0x100, w.body());
}

// Comm id 0 creates a room, as the test shows, while a known comm id joins one. The password
// travels in the tag field, and a mismatch is answered with 0x213.
std::string open(uint32_t commId, const std::string& name, const std::string& password = {})
{
    wire::ChannelOpen c;
    c.commId = commId;
    c.name = name;
    c.slot = -1;
    c.protocol = 33;
    c.tag = password;
    c.data = "2|0|0|0|8|0:room data";
    return wire::message(0x106, wire::channelRecord(c));
}

// Construction connects, logs in and consumes messages up to 0x120. Failures are only recorded
// with EXPECT, so a Player is still built when login fails.
struct Player {
    Player(uint16_t port, uint32_t id, const std::string& name) : client(port), id(id)
    {
        EXPECT_TRUE(client.connected);
        EXPECT_TRUE(client.send(login(id, name)));
        EXPECT_TRUE(client.nextOf(0x120));
    }
    Client client;
    uint32_t id;
};

TEST(RoomPeerTest, LobbyNamesTheRoomServerInServerInfo)
{
    LobbyPeer lobby;
    ASSERT_TRUE(lobby.start());
    ASSERT_TRUE(lobby.startRoomServer());
    Client client(lobby.port());
    // Asks with opcode 0x10C and word 7; the answer is 0x20D.
    ASSERT_TRUE(client.send(wire::message(0x10C, words({7}))));
    const auto info = client.nextOf(0x20D);
    ASSERT_TRUE(info);
    wire::Reader r(info->body);
    // The leading text and u32 are skipped; only the address and port that follow are checked.
    r.text();
    r.u32();
    EXPECT_EQ(r.text(), "127.0.0.1");
    EXPECT_EQ(r.u32(), lobby.roomPort());
    // The room server listens on its own port, not the lobby's.
    EXPECT_NE(lobby.roomPort(), lobby.port());

    // Once the lobby is told not to answer, no message arrives within 100 ms.
    lobby.setServerInfoAnswer(false);
    ASSERT_TRUE(client.send(wire::message(0x10C, words({7}))));
    EXPECT_FALSE(client.next(100ms));
}

// Two players: users announced, a room created and joined, lists, ready, slots, chat,
// game start, boot and kick, each on the wire as the room server sends it.
TEST(RoomPeerTest, PlaysTheRoomServerForTwoPlayers)
{
    RoomPeer room;
    ASSERT_TRUE(room.start());
    Player ann(room.port(), 11, "ann");
    // Only the first 8 bytes are checked: 0 and a count of 1. The room list later has the same
    // shape, with the comm id in the first word and the count in the second.
    const auto annList = ann.client.nextOf(0x211);
    ASSERT_TRUE(annList);
    EXPECT_EQ(annList->body.substr(0, 8), words({0, 1}));
    Player bob(room.port(), 12, "bob");
    // Ann hears Bob's arrival as 0x203 carrying his user record.
    const auto joined = ann.client.nextOf(0x203);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->body, wire::userRecord(12, "bob"));

    // Create, join with the password; a wrong one is denied.
    ASSERT_TRUE(ann.client.send(open(0, "Race 1", "pw")));
    const auto granted = ann.client.nextOf(0x214);
    ASSERT_TRUE(granted);
    // The first word of the 0x214 grant is the new room's comm id, and it is used for every later
    // request.
    const uint32_t comm = wire::Reader(granted->body).u32();
    const auto created = bob.client.nextOf(0x20E);
    ASSERT_TRUE(created);
    wire::Reader c(created->body);
    EXPECT_EQ(c.u32(), comm);
    EXPECT_EQ(c.text(), "Race 1");
    ASSERT_TRUE(bob.client.send(open(comm, "Race 1", "no")));
    // Password "no" differs from "pw", so the join is denied with 0x213.
    EXPECT_TRUE(bob.client.nextOf(0x213));
    ASSERT_TRUE(bob.client.send(open(comm, "Race 1", "pw")));
    EXPECT_TRUE(bob.client.nextOf(0x214));
    const auto memberJoined = ann.client.nextOf(0x20C);
    ASSERT_TRUE(memberJoined);
    // 0x20C carries the joiner's id 12 and the comm id. 0x206 then gives the room's new member
    // count, 2.
    EXPECT_EQ(memberJoined->body, words({12, comm}));
    const auto count = ann.client.nextOf(0x206);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->body, words({comm, 2}));

    // Lists.
    ASSERT_TRUE(bob.client.send(wire::message(0x101, words({comm}))));
    const auto users = bob.client.nextOf(0x211);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->body, words({comm, 2}) + wire::userRecord(11, "ann") + wire::userRecord(12, "bob"));
    ASSERT_TRUE(bob.client.send(wire::message(0x302)));
    const auto riffs = bob.client.nextOf(0x401);
    ASSERT_TRUE(riffs);
    // Only the first 8 bytes of the 0x401 answer are compared.
    EXPECT_EQ(riffs->body.substr(0, 8), words({832, 2}));

    // Ready: the creator is the master; one ready is too few to start a game server.
    ASSERT_TRUE(ann.client.send(wire::message(0x10D, words({comm, 32}))));
    const auto annReady = bob.client.nextOf(0x109);
    ASSERT_TRUE(annReady);
    wire::Writer ready;
    ready.u32(comm).u32(11).u16(1).u16(1);
    // The ready word 32 is relayed as comm, user 11, and two u16 values of 1.
    EXPECT_EQ(annReady->body, ready.body());
    ASSERT_TRUE(ann.client.send(wire::message(0x309)));
    const auto hosts = ann.client.nextOf(0x402);
    ASSERT_TRUE(hosts);
    EXPECT_EQ(hosts->body.substr(0, 8), words({195, 1}));
    wire::Writer startServer;
    startServer.u32(comm).text("127.0.0.1");
    ASSERT_TRUE(ann.client.send(wire::message(0x10A, startServer.body())));
    const auto tooFew = ann.client.nextOf(0xFFF);
    ASSERT_TRUE(tooFew);
    // 0xFFF names the failing opcode 0x10A and the code -52, sent as the u32 0xFFFFFFCC, followed
    // by two zero words.
    EXPECT_EQ(tooFew->body, words({0x10A, static_cast<uint32_t>(-52), 0, 0}));
    ASSERT_TRUE(bob.client.send(wire::message(0x10D, words({comm, 32}))));
    ASSERT_TRUE(ann.client.nextOf(0x109));
    ASSERT_TRUE(ann.client.send(wire::message(0x10A, startServer.body())));
    const auto info = ann.client.nextOf(0x20D);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->body, wire::serverInfoRecord("Game Server", 1, "127.0.0.1", 7000));
    wire::Writer start;
    start.u32(comm).u16(1);
    ASSERT_TRUE(ann.client.send(wire::message(0x108, start.body())));
    // The game start is relayed to Bob byte for byte.
    const auto started = bob.client.nextOf(0x108);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->body, start.body());

    // Slots.
    wire::Writer slot;
    // The request is comm, slot 3, a 0 word and a u16 of 1. The event sent to others carries the
    // sender's id 12 in place of the 0 word.
    slot.u32(comm).u32(3).u32(0).u16(1);
    ASSERT_TRUE(bob.client.send(wire::message(0x122, slot.body())));
    const auto update = ann.client.nextOf(0x225);
    ASSERT_TRUE(update);
    wire::Writer slotEvent;
    slotEvent.u32(comm).u32(12).u32(3).u16(1);
    EXPECT_EQ(update->body, slotEvent.body());
    ASSERT_TRUE(ann.client.send(wire::message(0x123, words({comm}))));
    const auto slots = ann.client.nextOf(0x226);
    ASSERT_TRUE(slots);
    // The slot list is a count of 1 followed by the same event bytes.
    EXPECT_EQ(slots->body, words({1}) + slotEvent.body());

    // Chat: to the room (not back to the sender), to one user, and system messages.
    const std::string chat = wire::message(0x89, words({11, comm}) + std::string("hi\0", 3));
    ASSERT_TRUE(ann.client.send(chat));
    const auto heard = bob.client.nextOf(0x89);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->body, words({11, comm}) + std::string("hi\0", 3));
    ASSERT_TRUE(bob.client.send(wire::message(0x95, words({12, comm, 11}) + "psst")));
    const auto whisper = ann.client.nextOf(0x95);
    ASSERT_TRUE(whisper);
    EXPECT_EQ(whisper->body, words({12, comm, 11}) + "psst");
    wire::Writer notice;
    notice.u16(0).text("server says");
    ASSERT_TRUE(ann.client.send(wire::message(0x305, notice.body())));
    const auto monitor = bob.client.nextOf(0x305);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->body, notice.body());
    // The sender does not hear its own room chat within 100 ms.
    EXPECT_FALSE(ann.client.nextOf(0x89, 100ms));

    // Boot from the room, then kick off the server.
    ASSERT_TRUE(ann.client.send(wire::message(0x117, words({comm, 12}))));
    const auto booted = bob.client.nextOf(0x21A);
    ASSERT_TRUE(booted);
    // The booted member gets 0x21A with the comm id and the booter's id 11, and the creator gets
    // 0x208.
    EXPECT_EQ(booted->body, words({comm, 11}));
    const auto left = ann.client.nextOf(0x208);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->body, words({12, comm}));
    ASSERT_TRUE(ann.client.send(wire::message(0x201, words({12}))));
    const auto kicked = bob.client.nextOf(0x201);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(kicked->body, words({12}));
    // A kick, unlike a boot, ends Bob's connection. Ann then gets 0x202 naming him.
    EXPECT_TRUE(bob.client.closedByPeer());
    const auto gone = ann.client.nextOf(0x202);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->body, words({12}));

    // Leaving confirms the close.
    ASSERT_TRUE(ann.client.send(wire::message(0x105, words({comm}))));
    const auto closed = ann.client.nextOf(0x209);
    ASSERT_TRUE(closed);
    // Leaving answers 0x209 with the comm id and 0. The room stays listed with no members.
    EXPECT_EQ(closed->body, words({comm, 0}));
    EXPECT_TRUE(room.rooms().at(0).members.empty());
}

// Refusals, silence, held and stale answers, and an injected player.
TEST(RoomPeerTest, ScriptsRefusalsSilenceHeldAndStaleAnswersAndInjectedPlayers)
{
    RoomPeer room;
    ASSERT_TRUE(room.start());
    Player ann(room.port(), 11, "ann");
    // Refuse answers 0x106 with 0x213 and creates no room; switching to Answer restores the grant.
    room.script(0x106, RoomPeer::Play::Refuse);
    ASSERT_TRUE(ann.client.send(open(0, "Race 1")));
    EXPECT_TRUE(ann.client.nextOf(0x213));
    EXPECT_FALSE(room.hasRoom("Race 1"));
    room.script(0x106, RoomPeer::Play::Answer);
    ASSERT_TRUE(ann.client.send(open(0, "Race 1")));
    const auto granted = ann.client.nextOf(0x214);
    ASSERT_TRUE(granted);
    const uint32_t comm = wire::Reader(granted->body).u32();

    room.script(0x10D, RoomPeer::Play::Refuse, -41);
    ASSERT_TRUE(ann.client.send(wire::message(0x10D, words({comm, 32}))));
    const auto full = ann.client.nextOf(0xFFF);
    ASSERT_TRUE(full);
    // The scripted code -41 takes the place of the room server's own code in the 0xFFF error.
    EXPECT_EQ(full->body, words({0x10D, static_cast<uint32_t>(-41), 0, 0}));

    // Silence: the next answer is the one to a later request.
    room.script(0x10E, RoomPeer::Play::Silent);
    ASSERT_TRUE(ann.client.send(wire::message(0x10E, words({comm}))));
    ASSERT_TRUE(ann.client.send(wire::message(0x123, words({comm}))));
    // The silent 0x10E gets nothing, so the first message back is the 0x226 slot list answering
    // 0x123.
    const auto afterSilence = ann.client.next();
    ASSERT_TRUE(afterSilence);
    EXPECT_EQ(afterSilence->opcode, 0x226);

    // Held, then released.
    room.script(0x10E, RoomPeer::Play::Hold);
    ASSERT_TRUE(ann.client.send(wire::message(0x10E, words({comm}))));
    // A count of 2 includes the earlier silent 0x10E. It proves the held request arrived before
    // the 100 ms of silence is checked.
    ASSERT_TRUE(room.wire().waitForMessages(0, 0x10E, 2, 5s));
    EXPECT_FALSE(ann.client.next(100ms));
    EXPECT_EQ(room.heldCount(), 1u);
    room.releaseHeld();
    const auto released = ann.client.next();
    ASSERT_TRUE(released);
    // Releasing sends the held answer, 0x210.
    EXPECT_EQ(released->opcode, 0x210);

    // Stale: an answer for another room first.
    room.script(0x10E, RoomPeer::Play::Answer);
    room.setStaleAnswers(true);
    ASSERT_TRUE(ann.client.send(wire::message(0x10E, words({comm}))));
    const auto stale = ann.client.next();
    const auto real = ann.client.next();
    ASSERT_TRUE(stale && real);
    EXPECT_EQ(stale->opcode, 0x210);
    // The stale 0x210 carries a different comm id in bytes 4 to 8. The real answer follows,
    // starting with 1 and the comm id.
    EXPECT_NE(stale->body.substr(4, 4), words({comm}));
    EXPECT_EQ(real->body.substr(0, 8), words({1, comm}));
    room.setStaleAnswers(false);

    // An injected player joins, chats and readies.
    const uint32_t eve = room.injectPlayer("eve", "Race 1");
    ASSERT_NE(eve, 0u);
    // An injected player gets a nonzero id. A room name that does not exist gives 0, and no one is
    // added.
    EXPECT_EQ(room.injectPlayer("eve", "No Such Room"), 0u);
    const auto eveJoined = ann.client.nextOf(0x20C);
    ASSERT_TRUE(eveJoined);
    EXPECT_EQ(eveJoined->body, words({eve, comm}));
    ASSERT_TRUE(room.injectChat(eve, "hello"));
    const auto chat = ann.client.nextOf(0x89);
    ASSERT_TRUE(chat);
    // Injected chat looks like real chat, with sender id, comm id and a NUL-terminated text.
    EXPECT_EQ(chat->body, words({eve, comm}) + std::string("hello\0", 6));
    ASSERT_TRUE(room.injectReady(eve, true));
    EXPECT_TRUE(ann.client.nextOf(0x109));
    // Removing the injected player tells the room with 0x208, as when a real member leaves.
    ASSERT_TRUE(room.removeInjected(eve));
    const auto eveLeft = ann.client.nextOf(0x208);
    ASSERT_TRUE(eveLeft);
    EXPECT_EQ(eveLeft->body, words({eve, comm}));
}

}  // namespace
