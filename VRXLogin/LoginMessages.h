// The login protocol's messages: their ids, one encoder per request body and one decoder
// per reply body that carries data. Every message is a cMsgHeader followed by a body of
// fixed layout; integers are big-endian unless a field travels in host order.
//
// Encoders return the body alone (the header is added by the message container) in a
// buffer that wipes itself. Decoders read only the body they are given: a body shorter
// than its layout, or a count whose records are not all present, gives VRX_SHORT_READ
// and leaves every output untouched. Lists are built from the records present, never
// reserved by an announced count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXLogin/CustomerRecord.h"
#include "VRXLogin/LoginRecords.h"
#include "VRXLogin/WireBytes.h"

namespace LoginMsg {
enum : uint16_t {
    VRX_ACK = 0x0207,
    VRX_DUP_USER = 0x020A,
    VRX_SERVER_LIST = 0x0212,
    VRX_SEND_VERSION_STRING = 0x021F,
    VRX_USER_LOGIN = 0x0501,
    VRX_GAME_LOGIN = 0x0502,
    VRX_REGISTER_GAME_LOGIN = 0x0503,
    VRX_SET_GAME_BLOB = 0x0504,
    VRX_GET_NEXT_SERVER = 0x0505,
    VRX_NEW_OB_ACCOUNT = 0x0506,
    VRX_NEW_GAME_ACCOUNT = 0x0507,
    VRX_UPDATE_OB_ACCOUNT = 0x0508,
    VRX_UPDATE_GAME_ACCOUNT = 0x0509,
    VRX_LOCATE_PLAYER = 0x050A,
    VRX_GET_BUDDY_LIST = 0x050B,
    VRX_ADD_BUDDY_LIST = 0x050C,
    VRX_DELETE_BUDDY_LIST = 0x050D,
    VRX_CLEAR_BUDDY_LIST = 0x050E,
    VRX_REGISTER_GAME_LOGOUT = 0x050F,
    VRX_GET_GENERIC_HS_DATA = 0x0510,
    VRX_PUT_GENERIC_SCORE_DATA = 0x0511,
    VRX_DELETE_GAME_ACCOUNT = 0x0512,
    VRX_GET_SERVER_DATA = 0x0513,
    VRX_DELETE_GENERIC_SCORE_DATA = 0x0514,
    VRX_GET_PLAYER_RANK = 0x0515,
    VRX_GET_TOP_PLAYERS = 0x0516,
    VRX_ADD_BUDDY_BY_NAME = 0x0517,
    VRX_GET_BUDDY_INFO = 0x0518,
    VRX_GET_GAME_ACCOUNT_INFO = 0x0519,
    VRX_GET_LEADER_BOARD = 0x051A,
    VRX_FILE_BUG_REPORT = 0x0521,
    VRX_GET_GENERIC_FIELD_RANKING = 0x0522,
    VRX_SEND_MAIL = 0x0523,
    VRX_GET_MAIL = 0x0524,
    VRX_DELETE_MAIL = 0x0525,
    VRX_GET_MAIL_LIST = 0x0526,
    VRX_USER_VALID = 0x0601,
    VRX_USER_INVALID = 0x0602,
    VRX_GAME_BLOB = 0x0603,
    VRX_NO_GAME_BLOB = 0x0604,
    VRX_NEXT_SERVER = 0x0605,
    VRX_OB_ACCOUNT_INFO = 0x0606,
    VRX_GAME_ACCOUNT_INFO = 0x0607,
    VRX_BUDDY_LIST = 0x0608,
    VRX_PLAYER_LOCATION = 0x0609,
    VRX_DB_ERROR = 0x060A,
    VRX_HS_DATA = 0x060B,
    VRX_REQUEST_DONE = 0x060C,
    VRX_SCORE_DATA_DELETED = 0x060D,
    VRX_PLAYER_RANK = 0x060E,
    VRX_TOP_PLAYERS = 0x060F,
    VRX_USER_NOT_AUTHORIZED = 0x0610,
    VRX_NO_GAME_ACCOUNT = 0x0611,
    VRX_GAME_USER_INVALID = 0x0612,
    VRX_GAME_ACCOUNT_LIST = 0x0613,
    VRX_BUDDY_LIST_COUNT = 0x0614,
    VRX_BUDDY_INFO = 0x0615,
    VRX_LEADER_BOARD = 0x0617,
    VRX_LEADER_BOARD_SHORT = 0x0618,
    VRX_MAIL = 0x0619,
    VRX_MAIL_SENT = 0x061A,
    VRX_MAIL_LIST = 0x061B,
};
}  // namespace LoginMsg

// Body sizes of the requests with one fixed size.
namespace LoginBody {
inline constexpr size_t kVersionRequest = 64;
inline constexpr size_t kUserLogin = 107;
inline constexpr size_t kGameLogin = 72;
inline constexpr size_t kGameUserId = 4;
inline constexpr size_t kCustomerRecord = 1000;
inline constexpr size_t kNewGameAccount = 1360;
inline constexpr size_t kPersonaRecord = 1292;
inline constexpr size_t kAddBuddy = 20;
inline constexpr size_t kDeleteBuddy = 8;
inline constexpr size_t kHighScoreShort = 240;
inline constexpr size_t kHighScoreFull = 2288;
inline constexpr size_t kHighScoreKey = 72;
inline constexpr size_t kPlayerRankRequest = 8;
inline constexpr size_t kAddBuddyByName = 116;
inline constexpr size_t kBuddyInfoRequest = 112;
inline constexpr size_t kGameAccountInfoRequest = 104;
inline constexpr size_t kLeaderBoardRequest = 80;
inline constexpr size_t kBugReport = 1104;
inline constexpr size_t kFieldRanking = 80;
inline constexpr size_t kMailHead = 96;
inline constexpr size_t kMailTextLimit = 2048;  // terminating zero included
inline constexpr size_t kGetMail = 12;
inline constexpr size_t kDeleteMail = 12;
inline constexpr size_t kMailListRequest = 8;
inline constexpr size_t kBuddyRecord = 52;
inline constexpr size_t kTopPlayerRecord = 48;
inline constexpr size_t kLeaderBoardShort = 132;
inline constexpr size_t kLeaderBoardFull = 1156;
inline constexpr size_t kServerDataRecord = 456;
inline constexpr size_t kVersionText = 32;  // bytes of a version reply that are used
}  // namespace LoginBody

// --- Requests --------------------------------------------------------------------------

// 0x021F: the game name, 64 bytes, full length without terminator.
WireBytes EncodeVersionRequest(const char* gameName);
// 0x0501: user name (at most 32 characters), password (at most 8), game name (at most 64).
WireBytes EncodeUserLogin(const char* userName, const char* password, const char* gameName);
// 0x0502
WireBytes EncodeGameLogin(uint32_t customerId, const char* gameName);
// 0x0503, 0x050B, 0x050E, 0x050F, 0x0512: one game user id. 0x0513, 0x0516: the caller's
// 32-bit value in the same place.
WireBytes EncodeOneValue(uint32_t value);
// 0x0506 and 0x0508, and the 0x0601 that carries a customer record: CustomerRecord.h.
// 0x0507
WireBytes EncodeNewGameAccount(uint32_t customerId, const PersonaRecord& persona, const char* gameName);
// 0x0509: the persona's update form.
WireBytes EncodeUpdateGameAccount(const PersonaRecord& persona);
// 0x050C
WireBytes EncodeAddBuddy(const AddBuddyRecord& record);
// 0x050D
WireBytes EncodeDeleteBuddy(uint32_t myGameUserId, uint32_t buddyGameUserId);
// 0x0510 (the fields asked for) and 0x0511 (the values). Counts above the record's
// capacity are cut to it.
WireBytes EncodeGetHighScores(const HighScoreRecord& record);
WireBytes EncodePutHighScores(const HighScoreRecord& record);
// 0x0514: the first 72 bytes of the record (server name at most 63 characters).
WireBytes EncodeDeleteHighScores(const HighScoreRecord& record);
// 0x0515
WireBytes EncodePlayerRankRequest(uint32_t gameUserId);
// 0x0517; the record's own game name is not used.
WireBytes EncodeAddBuddyByName(const AddBuddyByNameRecord& record, const char* gameName);
// 0x0518 by id and by name.
WireBytes EncodeBuddyInfoById(uint32_t myGameUserId, uint32_t buddyGameUserId);
WireBytes EncodeBuddyInfoByName(uint32_t myGameUserId, const char* buddyName, const char* gameName);
// 0x0519 by id and by name.
WireBytes EncodeGameAccountInfoById(uint32_t gameUserId);
WireBytes EncodeGameAccountInfoByName(const char* gameName, const char* gameUserName);
// 0x051A
struct LeaderBoardRequest {
    uint32_t value = 0;
    const char* name = nullptr;
    uint16_t selectorA = 0, selectorB = 0, selectorC = 0, selectorD = 0;
    uint16_t recordForm = 0;  // 0 short records, otherwise full records
};
WireBytes EncodeLeaderBoardRequest(const LeaderBoardRequest& request);
// 0x0521: subject 64 and report 1024 bytes, full length without terminator.
WireBytes EncodeBugReport(uint32_t firstValue, uint32_t secondValue, const char* subject, const char* report);
// 0x0522
WireBytes EncodeFieldRanking(uint32_t value, const char* fieldName, uint16_t firstValue, uint16_t secondValue);
// 0x0523: n recipients (up to the first 0 id), the text cut to 2047 characters and its
// zero. Empty when the recipients cannot fit in one message.
WireBytes EncodeSendMail(const MailDescription& mail);
// 0x0524
WireBytes EncodeGetMail(uint32_t userId, uint32_t mailId, uint16_t value);
// 0x0525: second value, the bytes 00 01 00 00, first value.
WireBytes EncodeDeleteMail(uint32_t firstValue, uint32_t secondValue);
// 0x0526: third value, first value.
WireBytes EncodeMailListRequest(uint32_t firstValue, uint32_t thirdValue);

// --- Replies ---------------------------------------------------------------------------

// 0x021F: the version text, at most 31 characters and a terminating zero in out[32].
VRXSTATUS DecodeVersionText(const uint8_t* body, size_t size, char (&out)[32]);
// 0x0601 after 0x0507, and 0x0607.
VRXSTATUS DecodePersonaRecord(const uint8_t* body, size_t size, PersonaRecord& out);
// 0x0608, 0x0615.
VRXSTATUS DecodeBuddyRecord(const uint8_t* body, size_t size, BuddyRecord& out);
// 0x0613, 0x0614: the count of records that follow as messages of their own.
VRXSTATUS DecodeFollowingCount(const uint8_t* body, size_t size, uint32_t& count);
// 0x060B: the values of the fields that `record` asks for (its counts, cut to capacity),
// each string terminated within its 128 bytes.
VRXSTATUS DecodeHighScoreValues(const uint8_t* body, size_t size, HighScoreRecord& record);
// 0x060E: rank at offset 4.
VRXSTATUS DecodePlayerRank(const uint8_t* body, size_t size, uint32_t& rank);
// 0x0522: rank at offset 76.
VRXSTATUS DecodeFieldRanking(const uint8_t* body, size_t size, uint32_t& rank);
// 0x060F
VRXSTATUS DecodeTopPlayers(const uint8_t* body, size_t size, std::vector<TopPlayerRecord>& out);
// 0x0618 (short) and 0x0617 (full).
VRXSTATUS DecodeLeaderBoardShort(const uint8_t* body, size_t size, std::vector<LeaderBoardShortRecord>& out);
VRXSTATUS DecodeLeaderBoardFull(const uint8_t* body, size_t size, std::vector<LeaderBoardRecord>& out);
// 0x0212
VRXSTATUS DecodeServerDataList(const uint8_t* body, size_t size, std::vector<ServerDataRecord>& out);
// 0x0619: a text length L above 2048, or recipients and text past the body, are refused.
struct ReceivedMail {
    uint32_t senderId = 0;
    uint32_t value1 = 0;  // body offset 4
    uint32_t value2 = 0;  // body offset 8
    char subject[80] = {};
    std::vector<uint32_t> recipients;
    std::string text;  // the L text bytes up to their first zero
};
VRXSTATUS DecodeMail(const uint8_t* body, size_t size, ReceivedMail& out);
// 0x061B
VRXSTATUS DecodeMailList(const uint8_t* body, size_t size, std::vector<uint32_t>& out);
