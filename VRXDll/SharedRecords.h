// Records that the system library exchanges with servers (through the codec, field by
// field), with its callers and with the lobby client library. The in-memory layouts are
// plain structures with natural alignment at the byte positions callers rely on; the
// wire forms are in RecordWire.h. Text fields hold a zero-terminated text within their
// capacity.
//
// 64-bit note: the only record that holds code or context pointers is ServerDataBlock;
// its callbacks and contexts are pointer-sized (five words that were 32 bits wide
// on 32-bit builds). Every other record is pointer-free and keeps its fixed size; 32-bit
// "socket" words inside them hold a socket descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

// One user of a server (192 bytes). The 12 reserved bytes never travel; the client's own
// record keeps its control socket in the first 4.
struct UserRecord {
    uint32_t userId;
    char userName[32];
    char machineName[64];
    uint8_t userData[64];
    char address[16];
    uint8_t reserved[12];
};
static_assert(sizeof(UserRecord) == 192);
static_assert(offsetof(UserRecord, userName) == 4);
static_assert(offsetof(UserRecord, machineName) == 36);
static_assert(offsetof(UserRecord, userData) == 100);
static_assert(offsetof(UserRecord, address) == 164);
static_assert(offsetof(UserRecord, reserved) == 180);

// The body of LOGIN and ATTACH.
struct LoginRecord {
    UserRecord user;
    uint32_t loginFlags;
    char version[32];
};
static_assert(sizeof(LoginRecord) == 228);
static_assert(offsetof(LoginRecord, loginFlags) == 192);
static_assert(offsetof(LoginRecord, version) == 196);

// The identity a caller hands to VRXConnectToServer (100 bytes).
struct ConnectBlock {
    char userName[32];
    uint32_t userId;  // kMonitorUserId attaches as a monitor instead of logging in
    uint8_t userData[64];
};
static_assert(sizeof(ConnectBlock) == 100);
static_assert(offsetof(ConnectBlock, userId) == 32);
static_assert(offsetof(ConnectBlock, userData) == 36);

inline constexpr uint32_t kMonitorUserId = 0xFFFFDFFEu;  // -8194

// Game-message callback: data is the body after the sender and comm id words, length
// the message length - 12. The data is the library's and is freed after the call.
using GameMessageCallback = void (*)(uint32_t serverId, uint32_t senderUserId, uint32_t commId,
                                     uint16_t opcode, const uint8_t* data, uint16_t length,
                                     void* gameContext);
// Command callback: the low 16 bits of opcode are the event, record is the decoded record
// (the library's, freed after the call), the low 16 bits of length its size.
using CommandCallback = void (*)(uint32_t serverId, uint32_t opcode, void* record,
                                 uint32_t length, void* commandContext);

// The callbacks of one server, given to VRXConnectToServer and VRXSetServerData.
struct ServerDataBlock {
    int32_t serverId;
    GameMessageCallback gameMessageCallback;
    void* gameContext;
    CommandCallback commandCallback;
    void* commandContext;
};

// The channel description a caller hands to VRXAddCommChannel / VRXSetCommChannelData,
// and that CHANNEL_UPDATE delivers to the command callback (844 bytes).
struct ChannelRequest {
    uint32_t commId;  // 0: the server assigns one
    char channelName[32];
    uint32_t protocol;  // 33 TCP, 44 UDP, 55 UDP preferred, 66 TCP with drop
    uint32_t requestedPort;
    int16_t firstShort;
    int16_t secondShort;
    char channelTag[8];
    uint32_t channelWord;
    uint32_t rate;
    uint8_t channelData[256];
    uint16_t openHere;
    uint16_t channelValue;
    uint8_t unused324[512];
    uint8_t channelByte;
    uint16_t channelMode;  // 1, 2 or 4
    uint8_t unused840[4];
};
static_assert(sizeof(ChannelRequest) == 844);
static_assert(offsetof(ChannelRequest, protocol) == 36);
static_assert(offsetof(ChannelRequest, requestedPort) == 40);
static_assert(offsetof(ChannelRequest, firstShort) == 44);
static_assert(offsetof(ChannelRequest, secondShort) == 46);
static_assert(offsetof(ChannelRequest, channelTag) == 48);
static_assert(offsetof(ChannelRequest, channelWord) == 56);
static_assert(offsetof(ChannelRequest, rate) == 60);
static_assert(offsetof(ChannelRequest, channelData) == 64);
static_assert(offsetof(ChannelRequest, openHere) == 320);
static_assert(offsetof(ChannelRequest, channelValue) == 322);
static_assert(offsetof(ChannelRequest, unused324) == 324);
static_assert(offsetof(ChannelRequest, channelByte) == 836);
static_assert(offsetof(ChannelRequest, channelMode) == 838);
static_assert(offsetof(ChannelRequest, unused840) == 840);

// The wire description of a comm channel: the first 408 bytes of a channel object. The
// local* areas never travel; the channel object keeps its live socket, addresses and time
// stamps in fields of its own.
struct CommChannelRecord {
    uint32_t commId;
    char channelName[32];  // "CTRL" for the control channel
    int32_t slot;          // -1: any
    uint32_t joinWord;
    uint8_t local44[36];
    uint32_t port;
    uint32_t protocol;  // 33 TCP, 44 UDP
    uint32_t userId;
    int16_t firstShort;
    int16_t secondShort;
    int16_t granted;  // 1 granted, 0 conditional grant
    int16_t flag20;
    int16_t reserved100;
    int16_t channelMode;
    uint8_t local104[12];
    char channelTag[8];
    int16_t drop;
    uint8_t channelByte;
    int16_t flag800;
    uint16_t channelValue;
    uint32_t channelWord;
    uint32_t rate;
    uint8_t local140[8];
    uint8_t channelData[256];
    uint32_t channelFlags;
};
static_assert(sizeof(CommChannelRecord) == 408);
static_assert(offsetof(CommChannelRecord, slot) == 36);
static_assert(offsetof(CommChannelRecord, joinWord) == 40);
static_assert(offsetof(CommChannelRecord, local44) == 44);
static_assert(offsetof(CommChannelRecord, port) == 80);
static_assert(offsetof(CommChannelRecord, protocol) == 84);
static_assert(offsetof(CommChannelRecord, userId) == 88);
static_assert(offsetof(CommChannelRecord, firstShort) == 92);
static_assert(offsetof(CommChannelRecord, secondShort) == 94);
static_assert(offsetof(CommChannelRecord, granted) == 96);
static_assert(offsetof(CommChannelRecord, flag20) == 98);
static_assert(offsetof(CommChannelRecord, reserved100) == 100);
static_assert(offsetof(CommChannelRecord, channelMode) == 102);
static_assert(offsetof(CommChannelRecord, local104) == 104);
static_assert(offsetof(CommChannelRecord, channelTag) == 116);
static_assert(offsetof(CommChannelRecord, drop) == 124);
static_assert(offsetof(CommChannelRecord, channelByte) == 126);
static_assert(offsetof(CommChannelRecord, flag800) == 128);
static_assert(offsetof(CommChannelRecord, channelValue) == 130);
static_assert(offsetof(CommChannelRecord, channelWord) == 132);
static_assert(offsetof(CommChannelRecord, rate) == 136);
static_assert(offsetof(CommChannelRecord, local140) == 140);
static_assert(offsetof(CommChannelRecord, channelData) == 148);
static_assert(offsetof(CommChannelRecord, channelFlags) == 404);

// The decoded CHANNEL_UPDATE (and the SET_CHANNEL_DATA record callers send): a
// CommChannelRecord at its positions inside a 504-byte record.
struct ChannelUpdateRecord {
    CommChannelRecord channel;
    uint8_t unused[96];
};
static_assert(sizeof(ChannelUpdateRecord) == 504);

// One entry of the channel list (RIFF_LIST), 832 bytes.
struct RiffRecord {
    char channelName[32];
    uint32_t protocol;
    uint32_t commId;
    char channelTag[8];
    uint16_t access;  // 2 when the channel has a tag, 1 when it has none
    int16_t firstShort;
    int16_t secondShort;
    uint16_t openHere;
    uint8_t channelData[256];
    uint16_t entryShort;
    uint16_t channelValue;
    uint32_t lastEntryWord;
    uint8_t local320[508];
    uint8_t channelByte;
    uint8_t padding[3];
};
static_assert(sizeof(RiffRecord) == 832);
static_assert(offsetof(RiffRecord, protocol) == 32);
static_assert(offsetof(RiffRecord, commId) == 36);
static_assert(offsetof(RiffRecord, channelTag) == 40);
static_assert(offsetof(RiffRecord, access) == 48);
static_assert(offsetof(RiffRecord, firstShort) == 50);
static_assert(offsetof(RiffRecord, secondShort) == 52);
static_assert(offsetof(RiffRecord, openHere) == 54);
static_assert(offsetof(RiffRecord, channelData) == 56);
static_assert(offsetof(RiffRecord, entryShort) == 312);
static_assert(offsetof(RiffRecord, channelValue) == 314);
static_assert(offsetof(RiffRecord, lastEntryWord) == 316);
static_assert(offsetof(RiffRecord, local320) == 320);
static_assert(offsetof(RiffRecord, channelByte) == 828);

// One server entry (SERVER_INFO, SERVER_LIST), 76 bytes.
struct ServerInfoRecord {
    char serverName[32];
    uint32_t firstWord;
    char address[16];
    uint32_t words[3];
    uint8_t unused[12];
};
static_assert(sizeof(ServerInfoRecord) == 76);
static_assert(offsetof(ServerInfoRecord, firstWord) == 32);
static_assert(offsetof(ServerInfoRecord, address) == 36);
static_assert(offsetof(ServerInfoRecord, words) == 52);
static_assert(offsetof(ServerInfoRecord, unused) == 64);

// One ready entry (READY_FOR_GAME, READY_LIST), 12 bytes.
struct ReadyRecord {
    uint32_t commId;
    uint32_t userId;
    uint16_t ready;
    uint16_t master;
};
static_assert(sizeof(ReadyRecord) == 12);
static_assert(offsetof(ReadyRecord, ready) == 8);
static_assert(offsetof(ReadyRecord, master) == 10);

// One game-server host (GAME_SERVERS_LIST), 195 bytes.
struct GameServerRecord {
    char name[65];
    char group[65];
    char address[65];
};
static_assert(sizeof(GameServerRecord) == 195);
static_assert(offsetof(GameServerRecord, group) == 65);
static_assert(offsetof(GameServerRecord, address) == 130);

// One slot (SLOT_UPDATE, SLOT_LIST), 16 bytes.
struct SlotRecord {
    uint32_t words[3];
    uint16_t value;
    uint8_t padding[2];
};
static_assert(sizeof(SlotRecord) == 16);
static_assert(offsetof(SlotRecord, value) == 12);

// The decoded CHANNEL_CREATED event (300 bytes).
struct ChannelCreatedRecord {
    uint32_t commId;
    char channelName[32];
    uint32_t protocol;
    uint8_t channelData[256];
    uint16_t access;
    uint16_t channelValue;
};
static_assert(sizeof(ChannelCreatedRecord) == 300);
static_assert(offsetof(ChannelCreatedRecord, protocol) == 36);
static_assert(offsetof(ChannelCreatedRecord, channelData) == 40);
static_assert(offsetof(ChannelCreatedRecord, access) == 296);
static_assert(offsetof(ChannelCreatedRecord, channelValue) == 298);

// START_GAME, sent and decoded: the flag travels as 16 bits (the low half of the word).
struct StartGameBody {
    uint32_t commId;
    uint32_t startFlag;
};
static_assert(sizeof(StartGameBody) == 8);

// START_GAME_SERVER: comm id and the host's dotted address (at most 15 characters).
struct StartGameServerRecord {
    uint32_t commId;
    char host[16];
};
static_assert(sizeof(StartGameServerRecord) == 20);

// SET_COMM_CHANNEL_RATE.
struct ChannelRateRecord {
    uint32_t commId;
    uint32_t rate;
    uint32_t flags;
};
static_assert(sizeof(ChannelRateRecord) == 12);

// FILE_START and FILE_COMPLETED.
struct FileStartRecord {
    char fileName[256];
    uint32_t fileSize;
};
static_assert(sizeof(FileStartRecord) == 260);

// FILE_DATA: one chunk, zero-filled behind its byteCount bytes.
struct FileDataRecord {
    uint32_t chunkNumber;
    uint8_t data[1000];
    uint32_t byteCount;
};
static_assert(sizeof(FileDataRecord) == 1008);
static_assert(offsetof(FileDataRecord, byteCount) == 1004);

// The slot request: requestFlag 1 takes the slot, 0 frees it.
struct SlotRequestRecord {
    uint32_t commId;
    uint32_t slot;
    uint32_t thirdWord;
    uint32_t requestFlag;
};
static_assert(sizeof(SlotRequestRecord) == 16);

// The decoded SYSTEM_ERROR event: the failed opcode, the server's status and two words.
struct SystemErrorRecord {
    uint32_t opcode;
    int32_t error;
    uint32_t words[2];
};
static_assert(sizeof(SystemErrorRecord) == 16);

// The decoded list events with a leading entry-size word (RIFF_LIST, GAME_SERVERS_LIST):
// entrySize, count, then count entries at the fixed stride.
struct EntryListHeader {
    uint32_t entrySize;
    uint32_t count;
};
static_assert(sizeof(EntryListHeader) == 8);
