// Rankings, player rank, top players, leader boards and server data against the login
// test server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LoginExchangeSupport.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

// A counted list body: n, then n records of `size` bytes, record i with its first u32 = base + i.
Bytes countedBody(uint32_t count, size_t size, uint32_t base)
{
    // Example: countedBody(2, 48, 7) builds 4 + 2 * 48 = 100 bytes. It holds count 2 at offset 0,
    // 7 at offset 4 and 8 at offset 52.
    Golden body(4 + count * size);
    body.u32(0, count);
    for (uint32_t i = 0; i < count; ++i) body.u32(4 + i * size, base + i);
    return body.bytes();
}

// Uses the scripted peer (m_peer) and the captured log (m_log) from LoginExchangeTest.
class Ranking : public logintest::LoginExchangeTest {
protected:
    Bytes lastRequestBody()
    {
        // When nothing was sent this gives empty bytes, so a comparison fails instead of reading
        // past an empty list.
        const auto requests = m_peer.requests();
        return requests.empty() ? Bytes{} : requests.back().body;
    }
};

// With no First call made, the walks answer differently: top players and leader boards give
// VRX_ERR, while server data gives VRX_NO_MORE_SERVERS, and VRX_ERR only for a null record.
TEST_F(Ranking, NextBeforeAnyFetch)
{
    TopPlayerRecord top{};
    LeaderBoardRecord board{};
    ServerDataRecord server{};
    EXPECT_EQ(VRXGetNextTopPlayer(&top), VRX_ERR);
    EXPECT_EQ(VRXGetNextLeaderBoard(&board), VRX_ERR);
    EXPECT_EQ(VRXGetNextServerData(&server), VRX_NO_MORE_SERVERS);
    EXPECT_EQ(VRXGetNextServerData(nullptr), VRX_ERR);
}

TEST_F(Ranking, FieldRankingAndPlayerRank)
{
    uint32_t rank = 0;
    // The 80-byte reply carries the rank at offset 76, here 17.
    m_peer.on(0x0522, LoginAction::reply(reply(0x0522, Golden(80).u32(76, 17))));
    EXPECT_EQ(VRXGetGenericFieldRanking(9, "laps", 3, 4, &rank, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(rank, 17u);
    // The request is 80 bytes: the u32 9 at 0, "laps" at 4, 3 at 70 and 4 at 72. The log line
    // shows only the first three arguments.
    EXPECT_EQ(lastRequestBody(), Golden(80).u32(0, 9).text(4, "laps").u16(70, 3).u16(72, 4).bytes());
    EXPECT_EQ(m_log.text(), "VRXGetGenericFieldRanking(9,laps,3)\n  Ranking =17\n");
    // Reply id 0x0602 maps to VRX_USER_NOT_FOUND, and 0x0207 to VRX_NO_SCORES, whose id is logged
    // in hex.
    m_peer.on(0x0522, LoginAction::reply(reply(0x0602)));
    EXPECT_EQ(VRXGetGenericFieldRanking(9, "laps", 3, 4, &rank, nullptr, nullptr), VRX_USER_NOT_FOUND);
    m_peer.on(0x0522, LoginAction::reply(reply(0x0207)));
    m_log.mark();
    EXPECT_EQ(VRXGetGenericFieldRanking(9, "laps", 3, 4, &rank, nullptr, nullptr), VRX_NO_SCORES);
    EXPECT_TRUE(m_log.contains("  VRXGetGenericFieldRanking recved ERR msgId: 0x207\n"));
    // 79 bytes is one short of the 80 the rank is read from, and rank keeps the 17 from the first
    // call.
    m_peer.on(0x0522, LoginAction::reply(reply(0x0522, Bytes(79, 0))));
    EXPECT_EQ(VRXGetGenericFieldRanking(9, "laps", 3, 4, &rank, nullptr, nullptr), VRX_SHORT_READ);
    EXPECT_EQ(rank, 17u);

    // The reply id 0x060E differs from the request id, and the rank is the second u32 (23), not
    // the first. A 7-byte body is one short of that.
    m_peer.on(0x0515, LoginAction::reply(reply(0x060E, Golden(8).u32(0, 99).u32(4, 23))));
    EXPECT_EQ(VRXGetPlayerRank(5, &rank, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(rank, 23u);
    EXPECT_EQ(lastRequestBody(), Golden(8).u32(0, 5).bytes());
    m_peer.on(0x0515, LoginAction::reply(reply(0x0602)));
    EXPECT_EQ(VRXGetPlayerRank(5, &rank, nullptr, nullptr), VRX_USER_NOT_FOUND);
    m_peer.on(0x0515, LoginAction::reply(reply(0x060E, Bytes(7, 0))));
    EXPECT_EQ(VRXGetPlayerRank(5, &rank, nullptr, nullptr), VRX_SHORT_READ);

    // The peer's connection count stays the same, which shows that bad arguments are refused
    // before any connection. The rank pointer counts as parameter 5 for the field ranking and
    // parameter 2 for the player rank.
    const int connections = m_peer.connections();
    EXPECT_EQ(VRXGetGenericFieldRanking(9, nullptr, 3, 4, &rank, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(VRXGetGenericFieldRanking(9, "laps", 3, 4, nullptr, nullptr, nullptr), VRX_PARAMETER_5_INVALID);
    EXPECT_EQ(VRXGetPlayerRank(5, nullptr, nullptr, nullptr), VRX_PARAMETER_2_INVALID);
    EXPECT_EQ(m_peer.connections(), connections);
}

TEST_F(Ranking, TopPlayersAreConvertedAndWalked)
{
    Bytes body = countedBody(2, 48, 7);
    // Offset 47 is the 4 count bytes plus 43 into the first 48-byte record.
    body[4 + 40 + 3] = 5;  // value1 of the first record
    m_peer.on(0x0516, LoginAction::reply(reply(0x060F, body)));
    TopPlayerRecord record{};
    ASSERT_EQ(VRXGetFirstTopPlayer(3, &record, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.id, 7u);
    EXPECT_EQ(record.value1, 5u);
    EXPECT_EQ(lastRequestBody(), Golden(4).u32(0, 3).bytes());
    EXPECT_EQ(VRXGetNextTopPlayer(&record), VRX_OK);
    EXPECT_EQ(record.id, 8u);
    EXPECT_EQ(VRXGetNextTopPlayer(&record), VRX_NO_MORE_TOP_PLAYERS);

    // A zero count ends the walk at once, with VRX_NO_MORE_TOP_PLAYERS rather than an error.
    m_peer.on(0x0516, LoginAction::reply(reply(0x060F, countedBody(0, 48, 0))));
    EXPECT_EQ(VRXGetFirstTopPlayer(3, &record, nullptr, nullptr), VRX_NO_MORE_TOP_PLAYERS);
    const Bytes full = countedBody(2, 48, 7);
    // 99 of the 100 bytes that two 48-byte records need.
    m_peer.on(0x0516, LoginAction::reply(reply(0x060F, Bytes(full.begin(), full.end() - 1))));
    EXPECT_EQ(VRXGetFirstTopPlayer(3, &record, nullptr, nullptr), VRX_SHORT_READ);
    m_peer.on(0x0516, LoginAction::reply(reply(0x0602)));
    // Here 0x0602 gives plain VRX_ERR, not the user-not-found that the rank calls give.
    EXPECT_EQ(VRXGetFirstTopPlayer(3, &record, nullptr, nullptr), VRX_ERR);
}

TEST_F(Ranking, LeaderBoardsInBothFormsWithTheirSelectors)
{
    // Short form: a record's sixteen integers and eight floats are converted.
    Golden shortBody(4 + 2 * 132);
    // Short records are 132 bytes, with the first integer at record offset 36 and the first float
    // at record offset 96. 0x3FC00000 is the IEEE 754 single for 1.5.
    shortBody.u32(0, 2).u32(4 + 36, 11).u32(4 + 132 + 36, 12).u32(4 + 100, 0x3FC00000);
    m_peer.on(0x051A, LoginAction::reply(reply(0x0618, shortBody)));
    LeaderBoardRecord record{};
    uint32_t count = 99;
    // Form 0 asks for short records. The count is overwritten from 99 with the reply's 2.
    ASSERT_EQ(VRXGetFirstLeaderBoard(5, "track", 0xA1, 0xB2, 0xC3, 0xD4, 0, &record, &count, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(record.head.integers[0], 11u);
    EXPECT_EQ(record.head.floats[0], 1.5f);
    // The second and third selectors swap places in the request: 0xA1, 0xC3, 0xB2, 0xD4 at offsets
    // 68 to 74.
    EXPECT_EQ(lastRequestBody(),
              Golden(80).u32(0, 5).text(4, "track").u16(68, 0xA1).u16(70, 0xC3).u16(72, 0xB2).u16(74, 0xD4).bytes());

    // Then full form: the walk hands out full records of the second fetch.
    Golden fullBody(4 + 2 * 1156);
    // Full records are 1156 bytes. The integers sit where they do in short form, and each text is
    // 128 bytes from record offset 132, so texts[1] starts at 260.
    fullBody.u32(0, 2).u32(4 + 36, 21).text(4 + 132, "first").u32(4 + 1156 + 36, 22).text(4 + 1156 + 132 + 128, "second");
    m_peer.on(0x051A, LoginAction::reply(reply(0x0617, fullBody)));
    ASSERT_EQ(VRXGetFirstLeaderBoard(5, "track", 0, 0, 0, 0, 1, &record, &count, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.head.integers[0], 21u);
    EXPECT_STREQ(record.texts[0], "first");
    // Cleared so that the checks below see only what Next wrote.
    record = LeaderBoardRecord{};
    EXPECT_EQ(VRXGetNextLeaderBoard(&record), VRX_OK);
    EXPECT_EQ(record.head.integers[0], 22u);
    EXPECT_STREQ(record.texts[1], "second");
    EXPECT_EQ(VRXGetNextLeaderBoard(&record), VRX_NO_MORE_LEADER_BOARD);

    // A form that does not match the reply, an empty board, a short reply, no count.
    m_peer.on(0x051A, LoginAction::reply(reply(0x0617, fullBody)));
    // Asking for short form while the reply (0x0617) carries full records fails and still sets the
    // count to 0.
    EXPECT_EQ(VRXGetFirstLeaderBoard(5, "track", 0, 0, 0, 0, 0, &record, &count, nullptr, nullptr), VRX_ERR);
    EXPECT_EQ(count, 0u);
    m_peer.on(0x051A, LoginAction::reply(reply(0x0618, Golden(4))));
    count = 9;
    EXPECT_EQ(VRXGetFirstLeaderBoard(5, "track", 0, 0, 0, 0, 0, &record, &count, nullptr, nullptr),
              VRX_NO_MORE_LEADER_BOARD);
    EXPECT_EQ(count, 0u);
    // A count of 1 with no record bytes.
    m_peer.on(0x051A, LoginAction::reply(reply(0x0618, Golden(4).u32(0, 1))));
    EXPECT_EQ(VRXGetFirstLeaderBoard(5, "track", 0, 0, 0, 0, 0, &record, &count, nullptr, nullptr), VRX_SHORT_READ);
    // A null count pointer is refused with VRX_ERR.
    EXPECT_EQ(VRXGetFirstLeaderBoard(5, "track", 0, 0, 0, 0, 0, &record, nullptr, nullptr, nullptr), VRX_ERR);
}

TEST_F(Ranking, ServerDataWithoutARecordKeepsTheList)
{
    // Server records are 456 bytes, and the reply id is 0x0212.
    m_peer.on(0x0513, LoginAction::reply(reply(0x0212, countedBody(2, 456, 31))));
    // A null record is accepted: the list is kept, and the first Next hands out the first record
    // (31).
    EXPECT_EQ(VRXGetFirstServerData(4, nullptr, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(lastRequestBody(), Golden(4).u32(0, 4).bytes());
    ServerDataRecord record{};
    EXPECT_EQ(VRXGetNextServerData(&record), VRX_OK);
    EXPECT_EQ(record.value0, 31u);
    EXPECT_EQ(VRXGetNextServerData(&record), VRX_OK);
    EXPECT_EQ(record.value0, 32u);
    EXPECT_EQ(VRXGetNextServerData(&record), VRX_NO_MORE_SERVERS);

    // With a record given, First fills it with record 31 itself, and Next goes on with 32.
    EXPECT_EQ(VRXGetFirstServerData(4, &record, nullptr, nullptr), VRX_OK);
    EXPECT_EQ(record.value0, 31u);
    EXPECT_EQ(VRXGetNextServerData(&record), VRX_OK);
    EXPECT_EQ(record.value0, 32u);

    m_peer.on(0x0513, LoginAction::reply(reply(0x0212, countedBody(0, 456, 0))));
    // An empty server list is an error here, unlike the empty top-player list.
    EXPECT_EQ(VRXGetFirstServerData(4, &record, nullptr, nullptr), VRX_ERR);
    m_peer.on(0x0513, LoginAction::reply(reply(0x0212, Golden(4).u32(0, 1))));
    EXPECT_EQ(VRXGetFirstServerData(4, &record, nullptr, nullptr), VRX_SHORT_READ);
}

}  // namespace
