// Persona and buddy operations against the login test server: the lists they fetch and
// walk, what each reply gives, their log lines and what goes over the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "LoginExchangeSupport.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

// A persona body: customer id, name, game user id; the game data filled with `fill`.
Bytes personaBody(uint32_t gameUserId, const std::string& name, uint8_t fill = 0)
{
    // 1292 bytes: customer id 77 at 0, name at 4, game user id at 56, and 1180 bytes of game data
    // from 112 to the end.
    return Golden(1292).u32(0, 77).text(4, name).u32(56, gameUserId).fill(112, 1180, fill).bytes();
}

Bytes buddyBody(uint32_t buddyId, const std::string& name)
{
    // 52 bytes: buddy id at 0, name at 4, and u16 state words from 38, where 1 lands in state[0]
    // and 7 at 50 lands in state[6].
    return Golden(52).u32(0, buddyId).text(4, name).u16(38, 1).u16(50, 7).bytes();
}

// Each byte of the stream as a chunk of its own.
std::vector<Bytes> byteByByte(const Bytes& stream)
{
    // Fed to LoginAction::split, this delivers the reply one byte per chunk, so the reader must
    // put messages back together from many reads.
    std::vector<Bytes> chunks;
    for (uint8_t byte : stream) chunks.push_back({byte});
    return chunks;
}

class PersonaBuddy : public logintest::LoginExchangeTest {
protected:
    Bytes lastRequestBody()
    {
        // Gives an empty body when the peer has recorded no request yet.
        const auto requests = m_peer.requests();
        return requests.empty() ? Bytes{} : requests.back().body;
    }
};

// Runs first in this program: nothing was fetched yet.
TEST_F(PersonaBuddy, NextBeforeAnyFetch)
{
    PersonaRecord persona{};
    BuddyRecord buddy{};
    // Before any fetch, the persona walk reports no more personas while the buddy walk gives
    // VRX_ERR; a null record gives VRX_ERR for both.
    EXPECT_EQ(VRXGetNextGamePersona(&persona), VRX_NO_MORE_PERSONAS);
    EXPECT_EQ(VRXGetNextBuddy(&buddy), VRX_ERR);
    EXPECT_EQ(VRXGetNextGamePersona(nullptr), VRX_ERR);
    EXPECT_EQ(VRXGetNextBuddy(nullptr), VRX_ERR);
    EXPECT_EQ(m_peer.connections(), 0);
}

TEST_F(PersonaBuddy, PersonaListMergedOrSplitByteByByte)
{
    // A count message announcing 2, followed by the two persona records.
    const Bytes stream = peers::joined({reply(0x0613, Golden(4).u32(0, 2)), reply(0x0607, personaBody(7, "alpha")),
                                        reply(0x0607, personaBody(8, "beta"))});
    // The same bytes are sent in one write and then byte by byte, and both passes must give the
    // same records and log.
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "merged");
        m_peer.on(0x0502, split ? LoginAction::split(byteByByte(stream), 0ms) : LoginAction::reply(stream));
        // The log text checked in this pass starts at this mark.
        m_log.mark();
        PersonaRecord record{};
        // First returns the first record, next advances, and past the end the record keeps its
        // last contents.
        ASSERT_EQ(VRXGetFirstGamePersona(77, "Apexline", &record, nullptr, nullptr), VRX_OK);
        EXPECT_EQ(record.gameUserId, 7u);
        EXPECT_STREQ(record.gameUserName, "alpha");
        EXPECT_EQ(VRXGetNextGamePersona(&record), VRX_OK);
        EXPECT_EQ(record.gameUserId, 8u);
        EXPECT_EQ(VRXGetNextGamePersona(&record), VRX_NO_MORE_PERSONAS);
        EXPECT_EQ(record.gameUserId, 8u);
        EXPECT_EQ(m_log.text(), "VRXGetFirstGamePersona: CustomerId=77 GameName=Apexline\n"
                                "  VRXGetFirstGamePersona: recvd GameUserId:7 GameUserName:alpha\n"
                                "  VRXGetFirstGamePersona: recvd GameUserId:8 GameUserName:beta\n");
    }
    // The list request is 72 bytes: customer id at 0 and game name from 4.
    EXPECT_EQ(lastRequestBody(), Golden(72).u32(0, 77).text(4, "Apexline").bytes());
}

TEST_F(PersonaBuddy, PersonaListWithAForeignMessageKeepsWhatCameBefore)
{
    m_peer.on(0x0502, LoginAction::reply(peers::joined({reply(0x0613, Golden(4).u32(0, 2)),
                                                        reply(0x0607, personaBody(7, "alpha")),
                                                        reply(0x0608, buddyBody(9, "x"))})));
    PersonaRecord record{};
    // An unexpected buddy message makes the fetch fail and leaves the caller's record empty, yet
    // the persona that arrived before it stays in the list for the walk.
    EXPECT_EQ(VRXGetFirstGamePersona(77, "Apexline", &record, nullptr, nullptr), VRX_ERR);
    EXPECT_TRUE(m_log.contains("  VRXGetFirstGamePersona: unexpected message: 0x608\n")) << m_log.text();
    EXPECT_EQ(record.gameUserId, 0u);
    EXPECT_EQ(VRXGetNextGamePersona(&record), VRX_OK);
    EXPECT_EQ(record.gameUserId, 7u);
    EXPECT_EQ(VRXGetNextGamePersona(&record), VRX_NO_MORE_PERSONAS);

    // A list that announces more records than arrive ends with the read's error.
    m_peer.on(0x0502, LoginAction::closeAfter(peers::joined({reply(0x0613, Golden(4).u32(0, 2)),
                                                             reply(0x0607, personaBody(7, "alpha"))}), 1000));
    EXPECT_NE(VRXGetFirstGamePersona(77, "Apexline", &record, nullptr, nullptr), VRX_OK);
}

TEST_F(PersonaBuddy, PersonaConvertsExactlyItsNumberFields)
{
    Bytes wire(1292);
    // Each byte differs from its neighbours, so any field turned around or moved shows in the
    // comparison.
    for (size_t i = 0; i < wire.size(); ++i) wire[i] = static_cast<uint8_t>(i * 7 + 1);
    m_peer.on(0x0519, LoginAction::reply(reply(0x0607, wire)));
    PersonaRecord record{};
    ASSERT_EQ(VRXGetPersonaInfo(5, &record, nullptr, nullptr), VRX_OK);
    // Fetching by id sends a 104-byte body, zero except the id at 100.
    EXPECT_EQ(lastRequestBody(), Golden(104).u32(100, 5).bytes());

    // The record in memory: the wire bytes, with the numbers at 0, 40..56, 104, 108 (u32)
    // and 60 (u16) turned around.
    Bytes expected = wire;
    // These fields are expected in reversed byte order in memory, which is host order on a
    // little-endian machine; every other byte stays as it came off the wire.
    for (size_t at : {0, 40, 44, 48, 52, 56, 104, 108}) std::reverse(expected.begin() + at, expected.begin() + at + 4);
    std::reverse(expected.begin() + 60, expected.begin() + 62);
    // The vectors match only if the record is exactly the 1292 wire bytes long.
    Bytes memory(sizeof record);
    std::memcpy(memory.data(), &record, sizeof record);
    EXPECT_EQ(memory, expected);

    // The update sends the numbers up to 60 big-endian again, 104 and 108 as they lie.
    m_peer.on(0x0509, LoginAction::reply(reply(0x0207)));
    EXPECT_EQ(VRXUpdateGamePersona(&record, nullptr, nullptr), VRX_OK);
    Bytes update = wire;
    // The update turns back the fields up to 60, while 104 and 108 go out in memory order, which
    // is reversed relative to the wire.
    for (size_t at : {104, 108}) std::reverse(update.begin() + at, update.begin() + at + 4);
    EXPECT_EQ(lastRequestBody(), update);

    // The creation sends the customer id, then the record's bytes from 4 as they lie.
    m_peer.on(0x0507, LoginAction::reply(reply(0x0601, wire)));
    m_log.mark();
    ASSERT_EQ(VRXCreateGamePersona(42, "Apexline", &record, nullptr, nullptr), VRX_OK);
    // 1360 bytes: the customer id at 0, record bytes 4 to 1291 as they lie, and the game name from
    // 1292.
    Golden create(1360);
    create.u32(0, 42).raw(4, Bytes(expected.begin() + 4, expected.end())).text(1292, "Apexline");
    EXPECT_EQ(lastRequestBody(), create.bytes());
    // The logged name is read from the record at offset 4 and is at most 33 characters long.
    const std::string name(reinterpret_cast<const char*>(&expected[4]), strnlen(reinterpret_cast<const char*>(&expected[4]), 33));
    EXPECT_EQ(m_log.text(), "VRXCreateGamePersona: ID=42 username=" + name + " gamename=Apexline\n"
                            "  CreateGamePersona: Created\n");
}

// One scripted reply id and the return code expected for it.
struct ReplyRow {
    uint16_t replyId;
    int32_t result;
    const char* logLine;  // expected in the log, or null
};

// One operation under test: its request id, the call, the log line that must begin the log, and
// the replies to try.
struct OperationTable {
    const char* name;
    uint16_t requestId;
    std::function<int32_t()> call;
    const char* callLine;  // the log line written before the exchange, or null
    std::vector<ReplyRow> rows;
};

TEST_F(PersonaBuddy, ReplyTableOfEveryOperation)
{
    PersonaRecord persona{};
    std::strcpy(persona.gameUserName, "racer");
    BuddyRecord buddy{};
    // The fields in order match the logged values: myId 5, BuddyId 6, IsBuddy 1, DND -1, DNB 0,
    // NoEntry 1, MuteWhisper 0, MuteChat 1.
    AddBuddyRecord add{5, 6, 1, -1, 0, 1, 0, 1};
    AddBuddyByNameRecord addByName{};
    addByName.myGameUserId = 5;
    std::strcpy(addByName.buddyName, "pal");
    addByName.muteChat = 1;
    // Every row scripts one reply for the operation's request id and checks the return code and
    // any log line.
    const std::vector<OperationTable> tables = {
        {"VRXGetFirstGamePersona", 0x0502, [&] { return VRXGetFirstGamePersona(3, "Apexline", &persona, nullptr, nullptr); },
         "VRXGetFirstGamePersona: CustomerId=3 GameName=Apexline\n",
         {{0x0613, VRX_NO_MORE_PERSONAS, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x0607, VRX_NO_MORE_PERSONAS, nullptr}, {0x0611, VRX_GAME_NOT_FOUND, nullptr}, {0x0207, VRX_ERR, nullptr}}},
        {"VRXGetPersonaInfo", 0x0519, [&] { return VRXGetPersonaInfo(9, &persona, nullptr, nullptr); },
         "VRXGetPersonaInfo: GameUserId=9\n",
         {{0x0607, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr}, {0x0611, VRX_GAME_NOT_FOUND, nullptr},
          {0x0207, VRX_ERR, "  VRXGetPersonaInfo: recved ERR msgId: 0x207\n"}}},
        {"VRXGetPersonaInfoByName", 0x0519,
         [&] { return VRXGetPersonaInfoByName("racer", "Apexline", &persona, nullptr, nullptr); },
         "VRXGetPersonaInfoByName: GameUserName=racer GameName=Apexline\n",
         {{0x0607, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr}, {0x0611, VRX_GAME_NOT_FOUND, nullptr},
          {0x0207, VRX_ERR, "  VRXGetPersonaInfoByName recved ERR msgId: 0x207\n"}}},
        {"VRXCreateGamePersona", 0x0507, [&] { return VRXCreateGamePersona(3, "Apexline", &persona, nullptr, nullptr); },
         nullptr,
         {{0x0601, VRX_OK, "  CreateGamePersona: Created\n"}, {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x020A, VRX_ERR_DUP_USER, nullptr}, {0x060A, VRX_DATABASE_ERROR, nullptr},
          {0x0207, VRX_ERR, "  CreateGamePersona: unhandled Err in Recv, msg_len=4 msg_id=207\n"}}},
        {"VRXUpdateGamePersona", 0x0509, [&] { return VRXUpdateGamePersona(&persona, nullptr, nullptr); }, nullptr,
         {{0x0207, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr}, {0x0601, VRX_ERR, nullptr}}},
        {"VRXDeleteGamePersona", 0x0512, [&] { return VRXDeleteGamePersona(9, nullptr, nullptr); },
         "VRXDeleteGamePersona: GameUserId=9\n",
         {{0x060C, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x0207, VRX_ERR, "  VRXDeleteGamePersona: recved ERR msgId: 0x207\n"}}},
        {"VRXSelectGamePersona", 0x0503, [&] { return VRXSelectGamePersona(9, nullptr, nullptr); },
         "VRXSelectGamePersona: GameUserId=9\n",
         {{0x0207, VRX_OK, nullptr}, {0x0612, VRX_USER_NOT_FOUND, nullptr},
          {0x0602, VRX_ERR, "  VRXSelectGamePersona: recved ERR msgId: 0x602\n"}}},
        {"VRXGetFirstBuddy", 0x050B, [&] { return VRXGetFirstBuddy(9, &buddy, nullptr, nullptr); },
         "VRXGetFirstBuddy: GameUserId=9\n",
         {{0x0614, VRX_NO_MORE_BUDDIES, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x0207, VRX_ERR, "  VRXGetFirstBuddy recved ERR msgId: 0x207\n"}}},
        {"VRXGetBuddyInfo", 0x0518, [&] { return VRXGetBuddyInfo(5, 6, &buddy, nullptr, nullptr); },
         "VRXGetBuddyInfo: MyGameUserId=5 BuddyGameUserId=6\n",
         {{0x0615, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr},
          {0x0207, VRX_ERR, "  VRXGetBuddyInfo: recved ERR msgId: 0x207\n"}}},
        {"VRXGetBuddyInfoByName", 0x0518,
         [&] { return VRXGetBuddyInfoByName(5, "pal", "Apexline", &buddy, nullptr, nullptr); }, nullptr,
         {{0x0615, VRX_OK, nullptr}, {0x0602, VRX_USER_NOT_FOUND, nullptr}, {0x0207, VRX_ERR, nullptr}}},
        {"VRXAddToBuddyList", 0x050C, [&] { return VRXAddToBuddyList(&add, nullptr, nullptr); },
         "VRXAddToBuddyList: myId=5 BuddyId=6\n  IsBuddy=1 DND=-1 DNB=0\n  NoEntry=1 MuteWhisper=0 MuteChat=1\n",
         {{0x0207, VRX_OK, nullptr}, {0x020A, VRX_ERR_DUP_USER, nullptr},
          {0x0602, VRX_ERR, "  VRXAddToBuddyList recved ERR msgId: 0x602\n"}}},
        {"VRXAddToBuddyListByName", 0x0517, [&] { return VRXAddToBuddyListByName(&addByName, "Apexline", nullptr, nullptr); },
         "VRXAddToBuddyListByName: myId=5 BuddyName=pal GameName=Apexline\n  IsBuddy=0 DND=0 DNB=0\n"
         "  NoEntry=0 MuteWhisper=0 MuteChat=1\n",
         {{0x0207, VRX_OK, nullptr}, {0x020A, VRX_ERR_DUP_USER, nullptr},
          {0x0602, VRX_ERR, "  VRXAddToBuddyListByName recved ERR msgId: 0x602\n"}}},
        {"VRXRemoveFromBuddyList", 0x050D, [&] { return VRXRemoveFromBuddyList(5, 6, nullptr, nullptr); },
         "VRXRemoveFromBuddyList: MyGameUserId=5 BuddyGameUserId=6\n",
         {{0x0207, VRX_OK, nullptr}, {0x020A, VRX_ERR, "  VRXRemoveFromBuddyList: recved ERR msgId: 0x20a\n"}}},
        {"VRXClearBuddyList", 0x050E, [&] { return VRXClearBuddyList(9, nullptr, nullptr); },
         "VRXClearBuddyList: GameUserId=9\n",
         {{0x0207, VRX_OK, nullptr}, {0x0602, VRX_ERR, "  VRXClearBuddyList recved ERR msgId: 0x602\n"}}},
    };
    for (const OperationTable& table : tables) {
        for (const ReplyRow& row : table.rows) {
            SCOPED_TRACE(std::string(table.name) + " reply " + std::to_string(row.replyId));
            Bytes body;
            // Record replies get bodies long enough to parse; other reply ids are sent with an
            // empty body.
            if (row.replyId == 0x0607 || row.replyId == 0x0601) body = personaBody(4, "racer");
            if (row.replyId == 0x0615) body = buddyBody(6, "pal");
            // Four zero bytes are a count of 0, so the first persona and first buddy calls report
            // that the list is empty.
            if (row.replyId == 0x0613 || row.replyId == 0x0614) body = Golden(4).bytes();
            m_peer.on(table.requestId, LoginAction::reply(reply(row.replyId, body)));
            m_log.mark();
            EXPECT_EQ(table.call(), row.result);
            if (table.callLine) {
                // rfind with position 0 matches only at the start, so the call line must open the
                // log.
                EXPECT_EQ(m_log.text().rfind(table.callLine, 0), 0u) << m_log.text();
            }
            if (row.logLine) {
                // The reply's line may appear anywhere after the call line.
                EXPECT_TRUE(m_log.contains(row.logLine)) << m_log.text();
            }
        }
    }
}

TEST_F(PersonaBuddy, ArgumentErrorsNeverConnect)
{
    PersonaRecord persona{};
    BuddyRecord buddy{};
    AddBuddyByNameRecord empty{};
    AddBuddyByNameRecord named{};
    std::strcpy(named.buddyName, "pal");
    // Each bad argument is refused with its position code before any connection or log line.
    EXPECT_EQ(VRXGetFirstGamePersona(1, nullptr, &persona, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetFirstGamePersona(1, "g", nullptr, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXGetPersonaInfo(1, nullptr, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetPersonaInfoByName(nullptr, "g", &persona, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXGetPersonaInfoByName("u", nullptr, &persona, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetPersonaInfoByName("u", "g", nullptr, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXCreateGamePersona(1, nullptr, &persona, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXCreateGamePersona(1, "g", nullptr, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXUpdateGamePersona(nullptr, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXGetFirstBuddy(1, nullptr, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetBuddyInfo(1, 2, nullptr, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXGetBuddyInfoByName(1, nullptr, "g", &buddy, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetBuddyInfoByName(1, "b", nullptr, &buddy, nullptr, nullptr), VRX_PARAMETER_3_INVALID);
    EXPECT_EQ(VRXGetBuddyInfoByName(1, "b", "g", nullptr, nullptr, nullptr), VRX_PARAMETER_4_INVALID);
    EXPECT_EQ(VRXAddToBuddyList(nullptr, nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXAddToBuddyListByName(nullptr, "g", nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    // A record with an empty buddy name is refused like a null record.
    EXPECT_EQ(VRXAddToBuddyListByName(&empty, "g", nullptr, nullptr), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXAddToBuddyListByName(&named, nullptr, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    // An empty game name counts the same as a null one.
    EXPECT_EQ(VRXAddToBuddyListByName(&named, "", nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(m_peer.connections(), 0);
    EXPECT_EQ(m_log.text(), "");
}

TEST_F(PersonaBuddy, BuddyListSkipsForeignMessagesAndWalks)
{
    // The count says 3, but only two buddy records arrive, with a 0x0207 message between them.
    m_peer.on(0x050B, LoginAction::reply(peers::joined({reply(0x0614, Golden(4).u32(0, 3)),
                                                        reply(0x0608, buddyBody(11, "ann")), reply(0x0207),
                                                        reply(0x0608, buddyBody(12, "bob"))})));
    BuddyRecord record{};
    ASSERT_EQ(VRXGetFirstBuddy(9, &record, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.buddyGameUserId, 11u);
    EXPECT_EQ(record.state[0], 1);
    EXPECT_EQ(record.state[6], 7);
    EXPECT_EQ(VRXGetNextBuddy(&record), VRX_OK);
    EXPECT_EQ(record.buddyGameUserId, 12u);
    EXPECT_EQ(VRXGetNextBuddy(&record), VRX_NO_MORE_BUDDIES);
    // Every received buddy is logged during the fetch, and each walk step then logs the record it
    // hands out.
    EXPECT_EQ(m_log.text(), "VRXGetFirstBuddy: GameUserId=9\n"
                            "  VRXGetFirstBuddy: header says 3 exist\n"
                            "  VRXGetFirstBuddy: Recvd BuddyGameUserId: 11 GameUserName: ann\n"
                            "  VRXGetFirstBuddy: Recvd BuddyGameUserId: 12 GameUserName: bob\n"
                            "  VRXGetFirstBuddy: returning BuddyGameUserId: 11 GameUserName: ann\n"
                            "  VRXGetNextBuddy: returning BuddyGameUserId: 12 GameUserName: bob\n");

    // An empty list: -18, and the walk has nothing more.
    m_peer.on(0x050B, LoginAction::reply(reply(0x0614, Golden(4).u32(0, 0))));
    // An empty list gives VRX_NO_MORE_BUDDIES at the first call and again at the next.
    EXPECT_EQ(VRXGetFirstBuddy(9, &record, nullptr, nullptr), VRX_NO_MORE_BUDDIES);
    EXPECT_EQ(VRXGetNextBuddy(&record), VRX_NO_MORE_BUDDIES);
}

TEST_F(PersonaBuddy, ShortRecordsGiveShortRead)
{
    PersonaRecord persona{};
    persona.gameUserId = 99;
    // 1291 bytes is one short of a persona record; the call fails and the record keeps its id of
    // 99.
    m_peer.on(0x0519, LoginAction::reply(reply(0x0607, Bytes(1291, 1))));
    EXPECT_EQ(VRXGetPersonaInfo(5, &persona, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(persona.gameUserId, 99u);
    // Three bytes cannot hold the 4-byte count.
    m_peer.on(0x0502, LoginAction::reply(reply(0x0613, Bytes(3, 0))));
    EXPECT_EQ(VRXGetFirstGamePersona(1, "g", &persona, nullptr, nullptr), VRX_SHORT_READ);
    BuddyRecord buddy{};
    // The count arrives whole, but the buddy record is 51 bytes, one short of 52.
    m_peer.on(0x050B, LoginAction::reply(peers::joined({reply(0x0614, Golden(4).u32(0, 1)), reply(0x0608, Bytes(51, 1))})));
    EXPECT_EQ(VRXGetFirstBuddy(9, &buddy, nullptr, nullptr), VRX_SHORT_READ);
    m_peer.on(0x0518, LoginAction::reply(reply(0x0615, Bytes(10, 1))));
    // The 10-byte buddy info reply is short too, and the buddy record is left untouched.
    EXPECT_EQ(VRXGetBuddyInfoByName(1, "b", "g", &buddy, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(buddy.buddyGameUserId, 0u);
}

// One thread fetches the persona list again and again while another walks it: every
// record handed out is whole (its game data all carry its own id's byte).
TEST_F(PersonaBuddy, WalkingWhileAnotherThreadRefetchesHandsOutWholeRecords)
{
    // Each persona's game data is filled with its own id byte, so a record mixed from two personas
    // would be caught.
    m_peer.on(0x0502, LoginAction::reply(peers::joined({reply(0x0613, Golden(4).u32(0, 3)),
                                                        reply(0x0607, personaBody(1, "one", 1)),
                                                        reply(0x0607, personaBody(2, "two", 2)),
                                                        reply(0x0607, personaBody(3, "three", 3))})));
    PersonaRecord first{};
    ASSERT_EQ(VRXGetFirstGamePersona(77, "g", &first, nullptr, nullptr), VRX_OK);
    std::atomic<bool> done{false};
    std::thread fetcher([&] {
        PersonaRecord record{};
        // Return codes are ignored; the loop only keeps refetching while the walk runs.
        for (int i = 0; i < 20; ++i) VRXGetFirstGamePersona(77, "g", &record, nullptr, nullptr);
        done = true;
    });
    int handedOut = 0;
    // The walk keeps going until the fetcher is done and at least one record has been handed out;
    // calls that do not give VRX_OK are simply retried.
    while (!done || handedOut == 0) {
        PersonaRecord record{};
        if (VRXGetNextGamePersona(&record) != VRX_OK) continue;
        ++handedOut;
        const Bytes data(record.gameData, record.gameData + sizeof record.gameData);
        // All the game data must equal the low byte of the id given out in the same record.
        ASSERT_EQ(data, Bytes(sizeof record.gameData, static_cast<uint8_t>(record.gameUserId)));
        // Caps the walk so a fetcher that never finishes cannot keep the test running forever.
        if (handedOut > 100000) break;
    }
    fetcher.join();
    EXPECT_GT(handedOut, 0);
}

}  // namespace
