/*
 * Tests the capture parsers end to end. Each case builds a zeroed payload with a few bytes set and
 * wraps it in a TCP frame for game 1 or a UDP frame for game 2, sent from a chosen source address.
 * It then checks the lounge messages handed to the send callback and the roster and race state
 * left behind. Harness puts Host in slot 0 and Bob in slot 1, both in capture form, and calls
 * begin() with the own address and the lounge name Quiver.
 */
#include "lounge/earlier/CaptureParsers.h"
#include "lounge/MainState.h"
#include "lounge/tests/TestTexts.h"
#include "tests/peers/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lounge::earlier {
namespace {

using Payload = std::vector<uint8_t>;
using Address = std::array<uint8_t, 4>;

const Address kOwn = {10, 0, 0, 1};       // capture form "1.0.0.10"
const Address kBob = {10, 0, 0, 2};       // "2.0.0.10"
const Address kStranger = {10, 0, 0, 9};  // in no slot

// Zero-filled payload of `size` bytes with the listed offsets set; at() throws for an offset past
// the end, so a mis-sized case fails loudly.
Payload payload(std::size_t size, std::initializer_list<std::pair<std::size_t, uint8_t>> bytes)
{
    Payload p(size, 0);
    for (const auto& [at, value] : bytes)
        p.at(at) = value;
    return p;
}

// Fields of a coded report: "aa" as sent, every other field through the tests' own
// digit decoder.
std::map<std::string, std::string> fields(const std::string& message)
{
    // substr(3) skips the three-character message tag, such as "~G~", before the fields are split.
    return loungetest::reportFields(std::string_view(message).substr(3));
}

struct Harness {
    // The constructor hands `game` to begin() but leaves m_game at Game2; game1() sets it
    // afterwards, and feed() uses m_game to choose the frame type.
    explicit Harness(CaptureGame game, std::string status = "Racing")
    {
        state.raceStatus = std::move(status);
        state.loginName = "Host";
        roster.setself("Host", "1.0.0.10");
        roster.addracer("Bob", "2.0.0.10");
        parsers.begin(roster, game, "10.0.0.1", "Quiver");
    }
    std::vector<std::string> feed(const Payload& p, Address source = kBob)
    {
        // Clears what earlier feeds sent, so each call returns only the messages caused by this
        // one frame.
        sent.clear();
        parsers.handleFrame(game() == CaptureGame::Game1 ? capturepeer::tcpFrame(p, source) : capturepeer::udpFrame(p, source));
        return sent;
    }
    CaptureGame game() const { return m_game; }

    MainState state;
    CaptureRaceState race;
    pit roster;
    std::vector<std::string> sent;
    // Declared after state and race, so both already exist when the parsers take them.
    CaptureParsers parsers{state, race, [this](const std::string& m) { sent.push_back(m); }};
    CaptureGame m_game = CaptureGame::Game2;
};

Harness game1(std::string status = "Racing")
{
    Harness h(CaptureGame::Game1, std::move(status));
    h.m_game = CaptureGame::Game1;
    return h;
}

using Sent = std::vector<std::string>;

TEST(CaptureParsers, StatusIsSentOnChangeOnly)
{
    // The status starts empty, so the first "Opening" counts as a change, while the second "Lobby"
    // is dropped.
    Harness h(CaptureGame::Game2, "");
    for (const char* status : {"Opening", "Lobby", "Lobby", "Racing"})
        h.parsers.phstatus(status);
    EXPECT_EQ(h.sent, (Sent{"~A~Opening", "~A~Lobby", "~A~Racing"}));
}

TEST(CaptureParsers, FirstPacketAfterOpeningReportsTheLobby)
{
    Harness h(CaptureGame::Game2, "Opening");
    // An empty payload from Bob is enough to move an Opening race to the lobby; the status is then
    // Lobby, so the next frame sends nothing.
    EXPECT_EQ(h.feed({}), Sent{"~A~Lobby"});
    EXPECT_EQ(h.feed({}), Sent{});
    // Frames that are not IPv4 count for nothing.
    Harness other(CaptureGame::Game2, "Opening");
    capturepeer::FrameSpec arp;
    // 0x0806 is not the IPv4 type, so parseFrame drops the frame before any status logic sees it.
    arp.etherType = 0x0806;
    other.parsers.handleFrame(capturepeer::buildFrame(arp));
    EXPECT_EQ(other.sent, Sent{});
}

TEST(CaptureParsers, Classification)
{
    // A game-2 track packet: b[67] 0x9B gives mode "2" and b[69] 0x2F the track, so the report is
    // "~C~" + "2" + "2F "; b[65] is the extra.
    const Payload axTrack = payload(70, {{0, 0x3D}, {7, 0xB4}, {67, 0x9B}, {69, 0x2F}, {65, 0x02}});
    struct Case {
        const char* label;
        CaptureGame game;
        Payload p;
        Sent expected;
    };
    // Every case starts in status Racing. The 41-byte game-1 "3C " packet sends "~A~Racing" from
    // the lobby below, so here it is silent only because the race already runs. Lobby packets
    // still report "~A~Lobby" from Racing.
    const Case cases[] = {
        {"short lobby packet 21", CaptureGame::Game2, payload(9, {{1, 0x04}, {4, 0x21}}), {"~A~Lobby"}},
        {"short lobby packet 20, game 1", CaptureGame::Game1, payload(5, {{1, 0x04}, {4, 0x20}}), {"~A~Lobby"}},
        {"short packet 22", CaptureGame::Game2, payload(9, {{1, 0x04}, {4, 0x22}}), {}},
        {"four bytes never match", CaptureGame::Game2, payload(4, {{1, 0x04}}), {}},
        {"nine bytes of game 2 are dropped", CaptureGame::Game2, payload(9, {{0, 0x3D}, {7, 0xBE}}), {}},
        {"ten bytes of game 2 reach the classes", CaptureGame::Game2, payload(10, {{0, 0x3D}, {7, 0xBB}}), {"~A~Lobby"}},
        {"game 2 lobby", CaptureGame::Game2, payload(10, {{0, 0x3D}, {7, 0xBB}}), {"~A~Lobby"}},
        {"game 2 needs 3D", CaptureGame::Game2, payload(10, {{0, 0x3E}, {7, 0xBB}}), {}},
        {"game 2 track", CaptureGame::Game2, axTrack, {"~C~22F "}},
        {"game 2 track too short", CaptureGame::Game2, payload(69, {{0, 0x3D}, {7, 0xB4}, {67, 0x9B}}), {}},
        {"game 1, 40 bytes", CaptureGame::Game1, payload(40, {{1, 0x3C}, {10, 0x01}}), {}},
        {"game 1, 41 bytes", CaptureGame::Game1, payload(41, {{1, 0x3C}, {10, 0x01}}), {}},
        {"game 1 other class", CaptureGame::Game1, payload(60, {{1, 0x3D}, {10, 0x01}}), {}},
        {"game 1 track", CaptureGame::Game1, payload(41, {{1, 0x28}, {3, 0x12}, {5, 0x31}}), {"~C~431 "}},
    };
    for (const Case& c : cases) {
        Harness h = c.game == CaptureGame::Game1 ? game1() : Harness(CaptureGame::Game2);
        EXPECT_EQ(h.feed(c.p), c.expected) << c.label;
    }
    // From the lobby, game 1's "3C " with b[6] 0 and b[10] 1 starts the race; the same
    // for game 2's "BE ".
    Harness one = game1("Lobby");
    EXPECT_EQ(one.feed(payload(41, {{1, 0x3C}, {10, 0x01}})), Sent{"~A~Racing"});
    EXPECT_EQ(one.feed(payload(41, {{1, 0x3C}, {6, 0x01}, {10, 0x01}})), Sent{});
    Harness two(CaptureGame::Game2, "Lobby");
    EXPECT_EQ(two.feed(payload(10, {{0, 0x3D}, {7, 0xBE}})), Sent{"~A~Racing"});
}

TEST(CaptureParsers, TrackModeFromEachGame)
{
    const struct {
        uint8_t modeByte;
        const char* mode;
    } game2[] = {{0x9A, "1"}, {0x9B, "2"}, {0x9C, "3"}, {0x9D, "4"}, {0x9E, ""}};
    // Game 2 reads the mode from b[67], 0x9A..0x9D giving "1".."4" and 0x9E none. The track 0x04
    // prints as " 4 ", a blank before a single hex digit, and the message carries the mode, then
    // the track.
    for (const auto& c : game2) {
        Harness h(CaptureGame::Game2);
        EXPECT_EQ(h.feed(payload(70, {{0, 0x3D}, {7, 0xB4}, {67, c.modeByte}, {69, 0x04}, {65, 0x1A}})),
                  Sent{std::string("~C~") + c.mode + " 4 "});
        EXPECT_EQ(h.roster.track(), " 4 ");
        EXPECT_EQ(h.roster.mode(), c.mode);
        EXPECT_EQ(h.roster.extra(), "1A");
        // The same track and mode again: nothing.
        EXPECT_EQ(h.feed(payload(70, {{0, 0x3D}, {7, 0xB4}, {67, c.modeByte}, {69, 0x04}})), Sent{});
    }
    const struct {
        uint8_t b3;
        const char* mode;
    } game1Modes[] = {{0x02, "3"}, {0x04, "1"}, {0x0E, "3"}, {0x12, "4"}, {0x1B, "4"}, {0x10, "2"}, {0x2C, "2"}};
    // Game 1 reads the mode from b[3] and the track from b[5]. Each case uses a fresh harness, so
    // no earlier report suppresses it.
    for (const auto& c : game1Modes) {
        Harness h = game1();
        EXPECT_EQ(h.feed(payload(41, {{1, 0x28}, {3, c.b3}, {5, 0x2F}})), Sent{std::string("~C~") + c.mode + "2F "})
            << int(c.b3);
    }
}

// Game-2 ping: class C3 in b[7] and the sample in b[14], which needs a 15-byte payload.
Payload axPing(uint8_t value) { return payload(15, {{0, 0x3D}, {7, 0xC3}, {14, value}}); }
Payload tzPing(uint16_t value)
{
    // Game-1 ping: class "3C " with b[6] 1 and the sample big-endian in b[12..13].
    return payload(41, {{1, 0x3C}, {6, 0x01}, {12, static_cast<uint8_t>(value >> 8)}, {13, static_cast<uint8_t>(value)}});
}

// Collects everything sent over `count` identical frames, so a test can see how many reports a run
// of samples produces.
Sent feedMany(Harness& h, const Payload& p, int count)
{
    Sent all;
    for (int i = 0; i < count; ++i) {
        const Sent sent = h.feed(p);
        all.insert(all.end(), sent.begin(), sent.end());
    }
    return all;
}

TEST(CaptureParsers, Game2PingReportsTheAverageOfEverySample)
{
    Harness h(CaptureGame::Game2);
    // Game 2 reports once per 101 samples: 100 give nothing, and the 101st sends the average, 60.
    EXPECT_EQ(feedMany(h, axPing(60), 100), Sent{});
    EXPECT_EQ(feedMany(h, axPing(60), 1), Sent{"~E~60"});
    // A steady spell is counted and reports nothing new...
    EXPECT_EQ(feedMany(h, axPing(60), 101), Sent{});
    // ...and does not inflate the next report.
    EXPECT_EQ(feedMany(h, axPing(70), 101), Sent{"~E~70"});
    // Mixed samples: the average of the 101.
    EXPECT_EQ(feedMany(h, axPing(0), 50).size(), 0u);
    // 50 samples of 0 and 51 of 202 sum to 10302, and 10302 / 101 = 102.
    EXPECT_EQ(feedMany(h, axPing(202), 51), Sent{"~E~102"});
    // Nothing is summed in the lobby.
    Harness lobby(CaptureGame::Game2, "Lobby");
    EXPECT_EQ(feedMany(lobby, axPing(60), 101), Sent{});
    // In the lobby the samples are not counted at all, so pingCount stays 0.
    EXPECT_EQ(lobby.race.pingCount, 0);
    // Too short for b[14].
    EXPECT_EQ(feedMany(h, payload(14, {{0, 0x3D}, {7, 0xC3}}), 101), Sent{});
}

TEST(CaptureParsers, Game1PingReportsTheAverageOfEverySample)
{
    Harness h = game1();
    // Game 1 reports once per 11 samples, and a report equal to the last one is not sent again;
    // the texts for 320, 15 and 16 pin the conversion of the two-byte sample.
    EXPECT_EQ(feedMany(h, tzPing(320), 10), Sent{});
    EXPECT_EQ(feedMany(h, tzPing(320), 1), Sent{"~E~20"});
    EXPECT_EQ(feedMany(h, tzPing(320), 11), Sent{});
    EXPECT_EQ(feedMany(h, tzPing(15), 11), Sent{"~E~15"});
    EXPECT_EQ(feedMany(h, tzPing(16), 11), Sent{"~E~1"});
}

TEST(CaptureParsers, CarSets)
{
    // Game 2: modified-car form (b[11] 41, b[12] 1): a "*" from byte 30 on marks it.
    Harness h(CaptureGame::Game2);
    // Modified-car form: a 0x2A at offset 30 sets mod "1", while the same byte at offset 29 gives
    // "0".
    h.feed(payload(31, {{0, 0x3D}, {7, 0xBC}, {11, 0x41}, {12, 0x01}, {30, 0x2A}}));
    EXPECT_EQ(h.roster.slot(1).mod, "1");
    h.feed(payload(40, {{0, 0x3D}, {7, 0xBC}, {11, 0x41}, {12, 0x01}, {29, 0x2A}}));
    EXPECT_EQ(h.roster.slot(1).mod, "0");
    // Car form needs b[19]: 20 bytes.
    h.feed(payload(19, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}}));
    EXPECT_EQ(h.roster.getcar(1), "");
    // The car is b[19] as two upper-case hex digits; a later 0x00 leaves C5 in place.
    h.feed(payload(20, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}, {19, 0xC5}}));
    EXPECT_EQ(h.roster.getcar(1), "C5");
    h.feed(payload(20, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}, {19, 0x00}}));
    EXPECT_EQ(h.roster.getcar(1), "C5");
    // The own address counts only with b[15] 0.
    h.feed(payload(20, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}, {15, 0x01}, {19, 0x07}}), kOwn);
    EXPECT_EQ(h.roster.getcar(0), "");
    // The own address matches slot 0, because the address search starts at slot 0.
    h.feed(payload(20, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}, {19, 0x07}}), kOwn);
    EXPECT_EQ(h.roster.getcar(0), "07");

    // Game 1: own packets count with b[6] 0, others with b[6] not 0.
    Harness one = game1();
    // Game 1's car is b[25]. These first two frames carry the wrong b[6] for their source, so they
    // change nothing.
    one.feed(payload(41, {{1, 0x3C}, {6, 0x00}, {25, 0x33}}), kBob);
    one.feed(payload(41, {{1, 0x3C}, {6, 0x01}, {25, 0x34}}), kOwn);
    EXPECT_EQ(one.roster.getcar(1), "");
    EXPECT_EQ(one.roster.getcar(0), "");
    one.feed(payload(41, {{1, 0x3C}, {6, 0x01}, {25, 0x33}}), kBob);
    one.feed(payload(41, {{1, 0x3C}, {6, 0x00}, {25, 0x34}}), kOwn);
    EXPECT_EQ(one.roster.getcar(1), "33");
    EXPECT_EQ(one.roster.getcar(0), "34");
}

Payload axResult(uint16_t time)
{
    // The time goes into both b[9..10] and b[13..14], big-endian; 0x1234 is reported in decimal as
    // "4660".
    const auto high = static_cast<uint8_t>(time >> 8), low = static_cast<uint8_t>(time);
    return payload(15, {{0, 0x3D}, {7, 0xB7}, {9, high}, {10, low}, {13, high}, {14, low}});
}

// A game-2 race set up: track "2D" (1), mode 2, extra 0, Bob in car 41, not modified.
Harness game2Race()
{
    Harness h(CaptureGame::Game2);
    h.feed(payload(70, {{0, 0x3D}, {7, 0xB4}, {67, 0x9B}, {69, 0x2D}}));
    // Bob's car 0x41, then his mod flag: the 31-byte mod packet has no '*' from byte 30 on, so mod
    // is "0".
    h.feed(payload(20, {{0, 0x3D}, {7, 0xBC}, {11, 0x26}, {12, 0x02}, {19, 0x41}}));
    h.feed(payload(31, {{0, 0x3D}, {7, 0xBC}, {11, 0x41}, {12, 0x01}}));
    h.state.raceStatus = "Lobby";  // a result packet reports the lobby first
    return h;
}

TEST(CaptureParsers, Game2ResultReport)
{
    Harness h = game2Race();
    const Sent sent = h.feed(axResult(0x1234));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].substr(0, 3), "~G~");
    // c, d, e and f come from the track, mode, car and mod set up in game2Race; Quiver, the name
    // given to begin(), fills aa and j.
    const std::map<std::string, std::string> expected = {
        {"aa", "Quiver"}, {"a", "Bob"}, {"b", "4660"}, {"c", "1"}, {"d", "2"}, {"e", "41"},
        {"f", "0"},       {"g", "Host"}, {"h", "0"},   {"i", "0"}, {"j", "Quiver"}};
    EXPECT_EQ(fields(sent[0]), expected);
}

TEST(CaptureParsers, Game2ResultLimits)
{
    const struct {
        const char* label;
        uint16_t time;
        Address source;
        void (*setUp)(Harness&);
        const char* name;  // reported name, nullptr when nothing is sent
    } cases[] = {
        {"1999", 1999, kBob, nullptr, nullptr},
        {"2000", 2000, kBob, nullptr, "Bob"},
        {"65000", 65000, kBob, nullptr, "Bob"},
        {"65001", 65001, kBob, nullptr, nullptr},
        {"unknown address counts as the local user", 5000, kStranger, nullptr, "Host"},
        {"car D3", 5000, kBob, [](Harness& h) { h.roster.setcar("D3", "2.0.0.10"); }, nullptr},
        {"car DC", 5000, kBob, [](Harness& h) { h.roster.setcar("DC", "2.0.0.10"); }, nullptr},
        {"extra 3", 5000, kBob, [](Harness& h) { h.roster.setextra("3"); }, nullptr},
        {"extra 2", 5000, kBob, [](Harness& h) { h.roster.setextra("2"); }, "Bob"},
        {"racer named Unknown", 5000, {10, 0, 0, 3}, [](Harness& h) { h.roster.addracer("Unknown", "3.0.0.10"); }, nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh game2Race. Times from 2000 to 65000 inclusive are
        // reported. An address in no slot is reported as Host. Cars D3 and DC, extra 3 and a racer
        // named "Unknown" each stop the report.
        Harness h = game2Race();
        if (c.setUp)
            c.setUp(h);
        const Sent sent = h.feed(axResult(c.time), c.source);
        if (!c.name) {
            EXPECT_EQ(sent, Sent{}) << c.label;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.label;
        EXPECT_EQ(fields(sent[0])["a"], c.name) << c.label;
    }
}

TEST(CaptureParsers, Game2ResultSecondFormReportsEachTimeOnce)
{
    Harness h = game2Race();
    // b[9] differs from b[13], b[8..11] all 0.
    const Payload p = payload(15, {{0, 0x3D}, {7, 0xB7}, {13, 0x12}, {14, 0x34}});
    // The first frame reports its time; the same frame again is not reported, nor is a frame with
    // b[8] set or one 14 bytes long.
    EXPECT_EQ(h.feed(p).size(), 1u);
    EXPECT_EQ(h.feed(p), Sent{});
    EXPECT_EQ(h.feed(payload(15, {{0, 0x3D}, {7, 0xB7}, {8, 0x01}, {13, 0x12}, {14, 0x35}})), Sent{});
    EXPECT_EQ(h.feed(payload(14, {{0, 0x3D}, {7, 0xB7}, {13, 0x12}})), Sent{});
}

TEST(CaptureParsers, NameTooLongForTheCodecDropsOnlyItsReport)
{
    Harness h = game2Race();
    const std::string longName(700, 'x');
    addRosterLine(h.roster, "~P~10.0.0.3\xAC" + longName);
    ASSERT_EQ(h.roster.getname(2), longName);
    // The result from the 700-character name sends nothing, yet the next result, from Bob, is
    // still reported.
    EXPECT_EQ(h.feed(axResult(5000), {10, 0, 0, 3}), Sent{});
    EXPECT_EQ(h.feed(axResult(5001)).size(), 1u);

    Harness one = game1();
    addRosterLine(one.roster, "~P~10.0.0.3\xAC" + longName);
    // A game-1 result (class B2 in b[1], 153 bytes) from the long name. The following track packet
    // sends only "~C~1 0 ", no record, and slot 2's result is still cleared.
    one.feed(payload(153, {{1, 0xB2}}), {10, 0, 0, 3});
    EXPECT_EQ(one.feed(payload(41, {{1, 0x28}})), Sent{"~C~1 0 "});
    EXPECT_EQ(one.roster.getresult(2), "");
}

Payload tzResult(uint8_t mark)
{
    // Each byte from offset 2 holds its own offset, so the hex pairs in kResultText name the
    // offsets the parser copies. b[3] is zeroed so that results from the own address count, and
    // b[152] carries a mark chosen by the test.
    Payload p = payload(153, {{1, 0xB2}});
    for (std::size_t i = 2; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(i);
    p[3] = 0;
    p[152] = mark;
    return p;
}

// The result text of tzResult before the mark: b[3] as 00, then offsets 0x18 to 0x8C.
const char* kResultText = "00 18 19 20 21 24 25 28 29 2C 2D 30 31 34 35 38 39 3C 3D 85 86 8C ";

TEST(CaptureParsers, Game1ResultRecord)
{
    Harness h = game1();
    h.state.raceTrackset = "Set 1";
    h.roster.setcar("41", "2.0.0.10");
    // A track packet without a pending result only refreshes the track packet text.
    Payload track = payload(41, {{1, 0x28}, {3, 0x01}, {4, 0x02}, {5, 0x2F}, {6, 0x04}, {7, 0x05},
                                 {18, 0x18}, {22, 0x22}, {26, 0x26}, {30, 0x30}, {34, 0xA4}});
    // With no result pending, only the ~C~ report goes out. trackPacketText keeps b[3..7] and
    // b[18], b[22], b[26], b[30], b[34].
    EXPECT_EQ(h.feed(track), Sent{"~C~12F "});
    EXPECT_EQ(h.race.trackPacketText, "01 02 2F 04 05 18 22 26 30 A4 ");

    // Bob's result sends nothing yet: it raises the result flag and stores the text plus the mark
    // in slot 1.
    EXPECT_EQ(h.feed(tzResult(0xEE)), Sent{});
    EXPECT_TRUE((h.race.game1ResultFlag == "1"));
    EXPECT_EQ(h.roster.getresult(1), std::string(kResultText) + "EE ");

    track[3] = 0x07;  // a new mode; this text is not taken as the track packet text
    // The next track packet sends the track report, then the ~Q~ record.
    const Sent sent = h.feed(track);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "~C~32F ");
    ASSERT_EQ(sent[1].substr(0, 3), "~Q~");
    std::map<std::string, std::string> f = fields(sent[1]);
    EXPECT_EQ(f["aa"], "Quiver");
    EXPECT_EQ(f["a"], "Bob");
    // b is the result text followed by Bob's car, 41; q is the stored trackPacketText followed by
    // this packet's b[3], b[5] and b[7].
    EXPECT_EQ(f["b"], std::string(kResultText) + "EE 41");
    EXPECT_EQ(f["c"], "");
    EXPECT_EQ(f["p"], "");
    EXPECT_EQ(f["q"], "01 02 2F 04 05 18 22 26 30 A4 07 2F 05 ");
    EXPECT_EQ(f["r"], "Set 1");
    EXPECT_EQ(f["s"], "Quiver");
    // 20 fields: a to p hold eight name and result pairs, plus q, r, s and aa.
    EXPECT_EQ(f.size(), 20u);
    EXPECT_FALSE((h.race.game1ResultFlag == "1"));
    EXPECT_EQ(h.roster.getresult(1), "");
    // The result set age 1, and the aging after the record raised it to 2.
    EXPECT_EQ(h.roster.slot(1).age, 2);  // aged after the result made it young
    EXPECT_EQ(h.race.trackPacketText, "01 02 2F 04 05 18 22 26 30 A4 ");

    // The own address counts only with b[3] 0.
    Payload own = tzResult(0x01);
    // With b[3] 5, a result from the own address is ignored, so the flag stays down.
    own[3] = 0x05;
    h.feed(own, kOwn);
    EXPECT_FALSE((h.race.game1ResultFlag == "1"));
}

TEST(CaptureParsers, RecordTakesEightResultsAndClearsTheRest)
{
    Harness h = game1();
    for (int i = 3; i <= 10; ++i)
        h.roster.addracer("R" + std::to_string(i), "0.0.0." + std::to_string(i));
    // Results from Host (slot 0) and nine racers: slots 0, 1..9 -> ten results.
    h.feed(tzResult(0x00), kOwn);
    h.feed(tzResult(0x01), kBob);
    for (uint8_t i = 3; i <= 10; ++i)
        h.feed(tzResult(i), {i, 0, 0, 0});
    // Ten results are pending, but the record carries eight: Host, Bob and R3 to R8 in slot order,
    // under a, c, ..., o. R9's and R10's results are cleared, not kept for the next record.
    Sent sent = h.feed(payload(41, {{1, 0x28}}));
    ASSERT_EQ(sent.size(), 2u);
    std::map<std::string, std::string> f = fields(sent[1]);
    EXPECT_EQ(f["a"], "Host");
    EXPECT_EQ(f["c"], "Bob");
    EXPECT_EQ(f["o"], "R8");
    for (int i = 0; i < h.roster.slotcount(); ++i)
        EXPECT_EQ(h.roster.getresult(i), "") << i;
    // The next record holds only new results.
    h.feed(tzResult(0x07), kBob);
    // Only Bob's new result goes out, so c, the second name, is empty.
    sent = h.feed(payload(41, {{1, 0x28}}));
    ASSERT_EQ(sent.size(), 1u);
    f = fields(sent[0]);
    EXPECT_EQ(f["a"], "Bob");
    EXPECT_EQ(f["c"], "");
}

Payload chat(CaptureGame game, const std::string& text)
{
    const std::size_t start = game == CaptureGame::Game2 ? 15 : 21;
    // The text starts at byte 15 for game 2 and at byte 21 for game 1. The size leaves room for a
    // zero byte after the text and never falls below 41. b[1] 0x8C marks game 1's chat class and
    // b[0] 0x3D with b[7] 0xBB game 2's.
    Payload p = payload(std::max<std::size_t>(start + text.size() + 3, 41), {{0, 0x3D}, {1, 0x8C}, {7, 0xBB}});
    std::copy(text.begin(), text.end(), p.begin() + static_cast<long>(start));
    p.back() = 'z';  // after the zero byte: not part of the line
    return p;
}

TEST(CaptureParsers, ChatLinesAndCommands)
{
    const struct {
        const char* line;
        Sent expected;
    } lines[] = {
        {"*RM=2", {"~S~2"}},
        {"*RM=2", {}},
        {"*RM=3x", {"~S~3"}},
        {"*RN=Bob", {"~B~Bob"}},
        {"*RN=Bob", {}},
        {"*hello", {"~2~Host(Pit): hello"}},
        {"*hello", {}},
        {"*XY=1", {}},
        {"*hi", {"~2~Host(Pit): hi"}},
        {"hello", {}},
        {"*he~l\xAClo\x01!", {"~2~Host(Pit): hello!"}},
        {"*RN=B~o\xACo\x1F", {"~B~Boo"}},
        {"*RM=~", {"~S~"}},
    };
    // All lines of a game share one harness in order, so a repeated line shows that an unchanged
    // value is not resent. "*RM=" sends S and "*RN=" sends B, and an unknown "*XY=" sends nothing.
    // Other "*" text becomes a pit chat line from the login name. "~", 0xAC and control bytes are
    // stripped from what is sent.
    for (CaptureGame game : {CaptureGame::Game2, CaptureGame::Game1}) {
        // Game 2's chat packet also reports the lobby.
        Harness h = game == CaptureGame::Game1 ? game1() : Harness(CaptureGame::Game2, "Lobby");
        for (const auto& c : lines)
            EXPECT_EQ(h.feed(chat(game, c.line), kOwn), c.expected) << c.line;
    }
    // Game 2's lobby chat counts only from the own address.
    Harness h(CaptureGame::Game2, "Lobby");
    EXPECT_EQ(h.feed(chat(CaptureGame::Game2, "*hello"), kBob), Sent{});
}

TEST(CaptureParsers, RosterLines)
{
    const struct {
        std::string line;
        const char* name;  // in slot 1, nullptr when nothing is added
        const char* ip;
    } cases[] = {
        {"~P~1.2.3.4\xAC" "Bob", "Bob", "4.3.2.1"},
        {"~P~::ffff:1.2.3.4\xAC" "Bob", "Bob", "4.3.2.1"},
        {"~P~1.2.3.4\xAC" "Bob\xAC" "x", "Bob\xAC" "x", "4.3.2.1"},
        {"~P~1.2.3.4", nullptr, nullptr},
        {"~P~1.2.3.4\xAC", nullptr, nullptr},
        {"~P~host.example\xAC" "Bob", nullptr, nullptr},
        {"~P~1.2.3\xAC" "Bob", nullptr, nullptr},
        {"~P~\xAC" "Bob", nullptr, nullptr},
        {"~2~1.2.3.4\xAC" "Bob", nullptr, nullptr},
    };
    // Each line goes into an empty roster, so a parsed line lands in slot 1. The name is
    // everything after the first 0xAC, later 0xAC bytes included. A missing or empty name, a host
    // name, a three-part address or a tag other than "~P~" adds nothing.
    for (const auto& c : cases) {
        pit roster;
        addRosterLine(roster, c.line);
        if (!c.name) {
            EXPECT_EQ(roster.slot(1).age, 0) << c.line;
            continue;
        }
        EXPECT_EQ(roster.getname(1), c.name) << c.line;
        EXPECT_EQ(roster.slot(1).ip, c.ip) << c.line;
    }
}

TEST(CaptureParsers, OwnAddressInCaptureForm)
{
    MainState state;
    CaptureRaceState race;
    pit roster;
    // No send callback here; only the own address is checked.
    CaptureParsers parsers(state, race, nullptr);
    parsers.begin(roster, CaptureGame::Game2, "::ffff:192.168.0.7", "Quiver");
    EXPECT_EQ(parsers.ownAddress(), "7.0.168.192");
    // A plain IPv6 text has no IPv4 part, so the own address is empty.
    parsers.begin(roster, CaptureGame::Game2, "fe80::1", "Quiver");
    EXPECT_EQ(parsers.ownAddress(), "");
}

}  // namespace
}  // namespace lounge::earlier
