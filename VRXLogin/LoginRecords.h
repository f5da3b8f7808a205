// The records that the login library exchanges with games: in memory they have the
// games' layout (sizes and offsets asserted below); on the wire each is written and read
// field by field by LoginMessages.
//
// Numbers in these records are in host order. Texts are fixed fields, zero-terminated
// inside the field when they come from the library. Records without pointers keep their
// exact sizes; the two mail records hold pointers, which are pointer-sized here (the
// 140-byte mail record of 32-bit builds is 144 bytes, its fields at the same offsets).
#pragma once

#include <cstddef>
#include <cstdint>

// Customer account ("Ob account"), 1000 bytes.
struct CustomerRecord {
    uint32_t customerId;
    char lastName[33];
    char firstName[25];
    char address1[65];
    char address2[65];
    char city[33];
    char state[6];
    char postalCode[11];
    char phone[21];
    char country[10];
    char email[65];
    uint8_t unused338[2];
    uint32_t numLogins;
    char userName[33];
    char password[9];
    uint8_t unused386[2];
    uint32_t timeOnline;
    int16_t gender;
    int16_t age;
    int16_t jobType;
    int16_t incomeLevel;
    int16_t numberOfComputers;
    int16_t computerTypes;
    int16_t modemSpeed;
    int16_t memorySize;
    uint32_t pingTime;
    uint32_t hops;
    uint8_t reserved[66];  // carried unchanged: never read, converted or listed
    uint16_t failedLogins;
    uint16_t wantsNews;
    char parentalEmail[65];
    uint8_t unused551;
    uint16_t nameMayBeSold;
    uint16_t gamePurchasesPerYear;
    uint32_t hoursOnlinePerYear;
    uint32_t creationDate;  // seconds since 1970-01-01 UTC
    uint32_t lastAccess;
    uint32_t birthday;
    char hashedPassword[401];
    char salt[21];
    int16_t moduloIndex;
    uint32_t passwordExpiration;
};
static_assert(sizeof(CustomerRecord) == 1000);
static_assert(offsetof(CustomerRecord, lastName) == 4 && offsetof(CustomerRecord, firstName) == 37);
static_assert(offsetof(CustomerRecord, address1) == 62 && offsetof(CustomerRecord, address2) == 127);
static_assert(offsetof(CustomerRecord, city) == 192 && offsetof(CustomerRecord, state) == 225);
static_assert(offsetof(CustomerRecord, postalCode) == 231 && offsetof(CustomerRecord, phone) == 242);
static_assert(offsetof(CustomerRecord, country) == 263 && offsetof(CustomerRecord, email) == 273);
static_assert(offsetof(CustomerRecord, numLogins) == 340 && offsetof(CustomerRecord, userName) == 344);
static_assert(offsetof(CustomerRecord, password) == 377 && offsetof(CustomerRecord, timeOnline) == 388);
static_assert(offsetof(CustomerRecord, gender) == 392 && offsetof(CustomerRecord, memorySize) == 406);
static_assert(offsetof(CustomerRecord, pingTime) == 408 && offsetof(CustomerRecord, hops) == 412);
static_assert(offsetof(CustomerRecord, reserved) == 416 && offsetof(CustomerRecord, failedLogins) == 482);
static_assert(offsetof(CustomerRecord, wantsNews) == 484 && offsetof(CustomerRecord, parentalEmail) == 486);
static_assert(offsetof(CustomerRecord, nameMayBeSold) == 552 && offsetof(CustomerRecord, gamePurchasesPerYear) == 554);
static_assert(offsetof(CustomerRecord, hoursOnlinePerYear) == 556 && offsetof(CustomerRecord, creationDate) == 560);
static_assert(offsetof(CustomerRecord, lastAccess) == 564 && offsetof(CustomerRecord, birthday) == 568);
static_assert(offsetof(CustomerRecord, hashedPassword) == 572 && offsetof(CustomerRecord, salt) == 973);
static_assert(offsetof(CustomerRecord, moduloIndex) == 994 && offsetof(CustomerRecord, passwordExpiration) == 996);

// One game account ("persona") of a customer, 1292 bytes.
struct PersonaRecord {
    uint32_t customerId;
    char gameUserName[33];
    uint8_t unused37[3];
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    uint32_t gameUserId;
    uint16_t value5;
    uint8_t opaque62[42];
    uint32_t value6;
    uint32_t value7;
    uint8_t gameData[1180];
};
static_assert(sizeof(PersonaRecord) == 1292);
static_assert(offsetof(PersonaRecord, value1) == 40 && offsetof(PersonaRecord, gameUserId) == 56);
static_assert(offsetof(PersonaRecord, value5) == 60 && offsetof(PersonaRecord, opaque62) == 62);
static_assert(offsetof(PersonaRecord, value6) == 104 && offsetof(PersonaRecord, gameData) == 112);

// One entry of a buddy list, 52 bytes.
struct BuddyRecord {
    uint32_t buddyGameUserId;
    char gameUserName[33];
    uint8_t unused37;
    uint16_t state[7];
};
static_assert(sizeof(BuddyRecord) == 52 && offsetof(BuddyRecord, state) == 38);

// What a game hands to add a buddy by id, 20 bytes.
struct AddBuddyRecord {
    uint32_t myGameUserId;
    uint32_t buddyGameUserId;
    int16_t isBuddy, dnd, dnb, noEntry, muteWhisper, muteChat;
};
static_assert(sizeof(AddBuddyRecord) == 20 && offsetof(AddBuddyRecord, muteChat) == 18);

// What a game hands to add a buddy by name, 114 bytes. Its size is not a multiple of 4,
// so it is packed to 2-byte alignment as the games lay it out.
#pragma pack(push, 2)
struct AddBuddyByNameRecord {
    uint32_t myGameUserId;
    char buddyName[33];
    char gameName[65];  // not used: the operation takes the game name as an argument
    int16_t isBuddy, dnd, dnb, noEntry, muteWhisper, muteChat;
};
#pragma pack(pop)
static_assert(sizeof(AddBuddyByNameRecord) == 114);
static_assert(offsetof(AddBuddyByNameRecord, gameName) == 37 && offsetof(AddBuddyByNameRecord, isBuddy) == 102);

// One entry of the top-player list, 48 bytes.
struct TopPlayerRecord {
    uint32_t id;
    uint8_t opaque[36];
    uint32_t value1;
    uint32_t value2;
};
static_assert(sizeof(TopPlayerRecord) == 48 && offsetof(TopPlayerRecord, value1) == 40);

// One leader-board entry: the short form (132 bytes) and the full form (1156 bytes),
// which adds eight texts.
struct LeaderBoardShortRecord {
    uint8_t opaque[36];
    uint32_t integers[16];
    float floats[8];
};
static_assert(sizeof(LeaderBoardShortRecord) == 132);
static_assert(offsetof(LeaderBoardShortRecord, integers) == 36 && offsetof(LeaderBoardShortRecord, floats) == 100);

struct LeaderBoardRecord {
    LeaderBoardShortRecord head;
    char texts[8][128];
};
static_assert(sizeof(LeaderBoardRecord) == 1156 && offsetof(LeaderBoardRecord, texts) == 132);

// A generic high-score record, 2288 bytes; the game fills it. The first 72 bytes are
// also the key of a delete.
inline constexpr int kHighScoreIntegerFields = 16;
inline constexpr int kHighScoreFloatFields = 8;
inline constexpr int kHighScoreStringFields = 8;
inline constexpr size_t kHighScoreStringSize = 128;
inline constexpr size_t kHighScoreKeySize = 72;

struct HighScoreRecord {
    char serverName[64];
    uint16_t keyNumber;
    uint8_t unused66[2];
    uint32_t gameUserId;
    uint16_t integerCount;
    uint16_t floatCount;
    uint16_t stringCount;
    uint16_t integerIds[kHighScoreIntegerFields];
    uint16_t floatIds[kHighScoreFloatFields];
    uint16_t stringIds[kHighScoreStringFields];
    uint8_t unused142[2];
    uint32_t integerValues[kHighScoreIntegerFields];
    float floatValues[kHighScoreFloatFields];
    char stringValues[kHighScoreStringFields][kHighScoreStringSize];
    uint8_t unused1264[1024];
};
static_assert(sizeof(HighScoreRecord) == 2288);
static_assert(offsetof(HighScoreRecord, keyNumber) == 64 && offsetof(HighScoreRecord, gameUserId) == 68);
static_assert(offsetof(HighScoreRecord, integerCount) == 72 && offsetof(HighScoreRecord, integerIds) == 78);
static_assert(offsetof(HighScoreRecord, floatIds) == 110 && offsetof(HighScoreRecord, stringIds) == 126);
static_assert(offsetof(HighScoreRecord, integerValues) == 144 && offsetof(HighScoreRecord, floatValues) == 208);
static_assert(offsetof(HighScoreRecord, stringValues) == 240 && offsetof(HighScoreRecord, unused1264) == 1264);

// One entry of the server data list, 456 bytes; the game reads its fields.
struct ServerDataRecord {
    uint32_t value0;
    uint8_t opaque4[66];
    uint16_t value70;
    uint16_t values72[6];
    uint16_t value84;
    uint8_t opaque86[2];
    uint32_t values88[5];
    uint32_t values108[4];
    uint8_t opaque124[332];
};
static_assert(sizeof(ServerDataRecord) == 456);
static_assert(offsetof(ServerDataRecord, value70) == 70 && offsetof(ServerDataRecord, value84) == 84);
static_assert(offsetof(ServerDataRecord, values88) == 88 && offsetof(ServerDataRecord, values108) == 108);
static_assert(offsetof(ServerDataRecord, opaque124) == 124);

// A mail as the game describes it for sending.
struct MailDescription {
    uint32_t senderId;
    const uint32_t* recipients;  // ended by a 0 id
    const char* subject;
    const char* text;
    uint32_t value;  // travels at offset 8 of the mail layout
};

// A received mail as handed to the game: `text` is allocated with malloc, and the game
// owns it and releases it with free.
struct MailRecord {
    uint32_t mailId;
    uint32_t senderId;
    char senderName[33];
    char subject[80];
    uint8_t unused121[3];
    uint32_t value1;
    uint32_t value2;
    uint32_t hasText;
    char* text;
};
static_assert(offsetof(MailRecord, senderName) == 8 && offsetof(MailRecord, subject) == 41);
static_assert(offsetof(MailRecord, value1) == 124 && offsetof(MailRecord, hasText) == 132);
static_assert(offsetof(MailRecord, text) == 136 && sizeof(MailRecord) == 136 + sizeof(char*));
