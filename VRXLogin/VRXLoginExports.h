// The exported C interface of the login library. Only the names listed in VRXLogin.map
// are visible in the shared library; no exception leaves an export.
//
// Every operation that connects takes, after its own arguments, the cancel callback and
// its argument (either may be null). A null argument where a record or text is needed
// gives the code of its position (-60 for the first to -64 for the fifth) before
// anything is logged or sent.
#pragma once

#include <cstdint>

#include "VRXLogin/LoginConnection.h"
#include "VRXLogin/LoginRecords.h"

#define VRXLOGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// Sets the login server's host (at most 255 characters) and port.
VRXLOGIN_EXPORT void VRXSetLoginServer(const char* host, uint16_t port);

// 0x0501. 0 with the customer record filled (every text terminated in its field); -11 the
// server does not know the user; -106 not authorized; -32 no connection; -1 other reply.
// The record is listed on standard output after every reply read.
VRXLOGIN_EXPORT int32_t VRXUserLogin(const char* userName, const char* password, const char* gameName,
                                     CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x0506: the record in, the server's record back. 0, -11, -32, -1.
VRXLOGIN_EXPORT int32_t VRXCreateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x0508: the record in, the server's record back. 0, -11, -107 short reply, -1.
VRXLOGIN_EXPORT int32_t VRXUpdateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x050F. 0, -11 unknown game user, -32, -1.
VRXLOGIN_EXPORT int32_t VRXLogOutGameUser(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument);
// 0x021F: the game's current version text into version[32], always terminated. 0, -60
// null or empty game name, -61 null buffer, -32, -1.
VRXLOGIN_EXPORT int32_t VRXGetGameVersion(const char* gameName, char* version, VRXCancelCallback cancel,
                                          void* cancelArgument);
// 0x0521: subject (64 bytes) and report (1024 bytes), longer texts cut. 0 or -1 (also
// when the reply ends before the length its header claims: its id decides).
VRXLOGIN_EXPORT int32_t VRXFileBugReport(uint32_t firstValue, uint32_t secondValue, const char* subject,
                                         const char* report, VRXCancelCallback cancel, void* cancelArgument);
// Not implemented by the protocol: -27 and -1, nothing is sent.
VRXLOGIN_EXPORT int32_t VRXLogOutUser();
VRXLOGIN_EXPORT int32_t VRXGetNextServer();

// --- Personas ---------------------------------------------------------------------------
// The persona list fetched by VRXGetFirstGamePersona and the buddy list fetched by
// VRXGetFirstBuddy live until the next fetch of their kind; each has its own lock, so a
// walk on one thread never sees a half-replaced list.

// 0x0502, then the 0x0607 messages its 0x0613 announces. 0 first record out; -17 empty
// list or 0x0607 alone; -11 0x0602; -12 0x0611; -1 other or a foreign message in the list
// (the records read before it stay); -60..-62 null argument.
VRXLOGIN_EXPORT int32_t VRXGetFirstGamePersona(uint32_t customerId, const char* gameName, PersonaRecord* record,
                                               VRXCancelCallback cancel, void* cancelArgument);
// The next record of the persona list: 0, -17 none left, -1 null record.
VRXLOGIN_EXPORT int32_t VRXGetNextGamePersona(PersonaRecord* record);
// 0x0519 by id or by name: 0 record out, -11 0x0602, -12 0x0611, -1 other.
VRXLOGIN_EXPORT int32_t VRXGetPersonaInfo(uint32_t gameUserId, PersonaRecord* record, VRXCancelCallback cancel,
                                          void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetPersonaInfoByName(const char* gameUserName, const char* gameName, PersonaRecord* record,
                                                VRXCancelCallback cancel, void* cancelArgument);
// 0x0507: 0 the server's record out, -11, -3 duplicate, -10 database error, -1.
VRXLOGIN_EXPORT int32_t VRXCreateGamePersona(uint32_t customerId, const char* gameName, PersonaRecord* record,
                                             VRXCancelCallback cancel, void* cancelArgument);
// 0x0509: 0, -11, -1.
VRXLOGIN_EXPORT int32_t VRXUpdateGamePersona(const PersonaRecord* record, VRXCancelCallback cancel,
                                             void* cancelArgument);
// 0x0512 (0x060C done) and 0x0503 (0x0207 done): 0, -11, -1.
VRXLOGIN_EXPORT int32_t VRXDeleteGamePersona(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXSelectGamePersona(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument);

// --- Buddies ----------------------------------------------------------------------------

// 0x050B, then the messages its 0x0614 announces (those that are not 0x0608 are skipped).
// 0 first record out, -18 empty list, -11, -1.
VRXLOGIN_EXPORT int32_t VRXGetFirstBuddy(uint32_t gameUserId, BuddyRecord* record, VRXCancelCallback cancel,
                                         void* cancelArgument);
// 0, -18 none left, -1 null record or no list fetched yet.
VRXLOGIN_EXPORT int32_t VRXGetNextBuddy(BuddyRecord* record);
// 0x0518 by id or by name: 0 record out, -11, -1.
VRXLOGIN_EXPORT int32_t VRXGetBuddyInfo(uint32_t myGameUserId, uint32_t buddyGameUserId, BuddyRecord* record,
                                        VRXCancelCallback cancel, void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetBuddyInfoByName(uint32_t myGameUserId, const char* buddyName, const char* gameName,
                                              BuddyRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x050C and 0x0517: 0, -3 duplicate, -1. By name: -60 null record or empty buddy name,
// -61 null or empty game name.
VRXLOGIN_EXPORT int32_t VRXAddToBuddyList(const AddBuddyRecord* record, VRXCancelCallback cancel, void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXAddToBuddyListByName(const AddBuddyByNameRecord* record, const char* gameName,
                                                VRXCancelCallback cancel, void* cancelArgument);
// 0x050D and 0x050E: 0 or -1.
VRXLOGIN_EXPORT int32_t VRXRemoveFromBuddyList(uint32_t myGameUserId, uint32_t buddyGameUserId,
                                               VRXCancelCallback cancel, void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXClearBuddyList(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument);

// --- Mail -------------------------------------------------------------------------------
// No log lines. The mail id table (up to 1024 ids) lives until the next VRXGetMail.
// A reply that ends before the length its header claims is decided by its id when every
// byte the operation reads arrived, else -107 with the caller's record left as it was
// (as for VRXUpdateGamePersona, VRXGetBuddyInfoByName and VRXFileBugReport).

// 0x0526 (the second value is not used): 0 ids stored; -1 none or other reply.
VRXLOGIN_EXPORT int32_t VRXGetMail(uint32_t firstValue, uint32_t secondValue, uint32_t thirdValue,
                                   VRXCancelCallback cancel, void* cancelArgument);
// 0x0524 for the next id of the table (the first one again for VRXGetFirstMail): 0 with
// the record filled, its text allocated with malloc for the game to free; -1 without
// connecting when no id is left, or any other reply; -107 a reply that does not hold its
// mail. An id is used up whatever the outcome.
VRXLOGIN_EXPORT int32_t VRXGetFirstMail(MailRecord* record, uint32_t userId, uint16_t value, VRXCancelCallback cancel,
                                        void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetNextMail(MailRecord* record, uint32_t userId, uint16_t value, VRXCancelCallback cancel,
                                       void* cancelArgument);
// 0x0523: the text cut to 2047 characters. 0 on 0x061A, -1 otherwise; -60 null mail or
// recipients that do not fit in one message (nothing sent).
VRXLOGIN_EXPORT int32_t VRXSendMail(const MailDescription* mail, VRXCancelCallback cancel, void* cancelArgument);
// 0x0525, no reply read: 0 or the send's error; -1 no connection.
VRXLOGIN_EXPORT int32_t VRXDeleteMail(uint32_t firstValue, uint32_t secondValue, VRXCancelCallback cancel,
                                      void* cancelArgument);

// --- Rankings, top players, leader boards, server data ------------------------------
// Synchronous. Each fetched list has its own lock, as the persona and buddy lists.

// 0x0522: 0 with the rank from the reply, -11 on 0x0602, -36 on any other reply; -61 null
// field name, -64 null rank.
VRXLOGIN_EXPORT int32_t VRXGetGenericFieldRanking(uint32_t value, const char* fieldName, uint16_t firstValue,
                                                  uint16_t secondValue, uint32_t* rank, VRXCancelCallback cancel,
                                                  void* cancelArgument);
// 0x0515: 0 rank out, -11, -107 short reply, -1 other; -61 null rank; a reply header that
// cannot be peeked: the peek's code (-2 when it stays incomplete, -1 on an error).
VRXLOGIN_EXPORT int32_t VRXGetPlayerRank(uint32_t gameUserId, uint32_t* rank, VRXCancelCallback cancel,
                                         void* cancelArgument);
// 0x0516: 0 first record out, -101 empty list, -1 null record (the list is still kept) or
// another reply; -107 short reply. Next: 0, -101 none left, -1 null record or no list.
VRXLOGIN_EXPORT int32_t VRXGetFirstTopPlayer(uint32_t value, TopPlayerRecord* record, VRXCancelCallback cancel,
                                             void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetNextTopPlayer(TopPlayerRecord* record);
// 0x051A: record form 0 fetches short records (LeaderBoardShortRecord, 0x0618), any other
// form full ones (LeaderBoardRecord, 0x0617); `record` must hold one of that form. 0 with
// the first record out and the count; -108 empty list (count 0); -1 another reply, no
// connection, null record or null count; -107 short reply. Next hands out records of the
// form last fetched: 0, -108 none left, -1 null record or no list.
VRXLOGIN_EXPORT int32_t VRXGetFirstLeaderBoard(uint32_t value, const char* name, uint16_t selectorA,
                                               uint16_t selectorB, uint16_t selectorC, uint16_t selectorD,
                                               uint16_t recordForm, void* record, uint32_t* count,
                                               VRXCancelCallback cancel, void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetNextLeaderBoard(void* record);
// 0x0513: 0 (the first record out when one is given; without one the walk starts at the
// first), -1 empty list or another reply, -107 short reply. Next: 0, -22 none left, -1
// null record.
VRXLOGIN_EXPORT int32_t VRXGetFirstServerData(uint32_t value, ServerDataRecord* record, VRXCancelCallback cancel,
                                              void* cancelArgument);
VRXLOGIN_EXPORT int32_t VRXGetNextServerData(ServerDataRecord* record);

// --- Generic high scores --------------------------------------------------------------
// Each call checks the record, hands a copy of it to a worker thread of its own and
// returns at once: 0 when the worker started, -1 when it could not start. The game may
// reuse its record as soon as the call returns. The worker reports through the
// completion callback, once, on its own thread (a null callback is not called); a put's
// or get's callback receives the worker's copy of the record, valid only during the call.
// Whatever the game's callback returns is ignored. Without a server the callback gets
// -32; a reply that does not hold what it should, -107.
typedef void (*VRXHighScoreCallback)(int32_t status, HighScoreRecord* record, void* context);
typedef void (*VRXHighScoreDeleteCallback)(int32_t status, void* context);

// 0x0511 with the counted fields. Call: -60 null record or a count above the record's
// capacity (16, 8, 8), -36 no fields at all. Callback: 0 on 0x0601, -1 on another reply.
VRXLOGIN_EXPORT int32_t VRXPutGenericHighScoreData(const HighScoreRecord* record, VRXHighScoreCallback callback,
                                                   void* context);
// 0x0510 for the counted field ids. Call: as the put. Callback: 0 with the counted values
// filled in (strings terminated within their 128 bytes) on 0x060B, -36 on another reply.
VRXLOGIN_EXPORT int32_t VRXGetGenericHighScoreData(const HighScoreRecord* record, VRXHighScoreCallback callback,
                                                   void* context);
// 0x0514 with the record's key (its first 72 bytes). Call: -60 null record, key number 0
// or game user id 0. Callback: 0 on 0x060D, -1 on another reply.
VRXLOGIN_EXPORT int32_t VRXDeleteGenericHighScoreData(const HighScoreRecord* record,
                                                      VRXHighScoreDeleteCallback callback, void* context);

}  // extern "C"
