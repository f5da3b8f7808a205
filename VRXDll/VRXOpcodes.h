// Message ids of the lobby/room protocol: client commands, server events and the game
// message opcodes. Ids without a protocol name carry a descriptive kOp name instead.
#pragma once

#include <cstdint>

enum VRXOpcode : uint16_t {
    // Client commands.
    VRX_LOGIN = 0x100,
    VRX_GET_USER_LIST = 0x101,
    VRX_GET_MY_USER_DATA = 0x102,
    VRX_SET_MY_USER_DATA = 0x103,
    VRX_LOG_OFF_SERVER = 0x104,
    VRX_CLOSE_COMM_CHANNEL = 0x105,
    VRX_OPEN_COMM_CHANNEL = 0x106,
    VRX_GET_CLIENT_COUNT = 0x107,
    VRX_START_GAME = 0x108,
    VRX_READY_FOR_GAME = 0x109,
    VRX_START_GAME_SERVER = 0x10A,
    VRX_SET_SLEEP_STATE = 0x10B,
    VRX_GET_SERVER_INFO = 0x10C,
    VRX_SET_COMM_FLAGS = 0x10D,
    VRX_GET_READY_LIST = 0x10E,
    VRX_SEND_SERVER_LIST = 0x10F,
    VRX_SET_COMM_CHANNEL_RATE = 0x110,
    VRX_SET_HEARTBEAT_TIMEOUT = 0x111,
    VRX_GET_HEARTBEAT_TIMEOUT = 0x112,
    VRX_SET_CHANNEL_DATA = 0x113,
    VRX_FILE_START = 0x114,
    VRX_FILE_DATA = 0x115,
    VRX_FILE_COMPLETED = 0x116,
    VRX_BOOT_USER_FROM_CHANNEL = 0x117,
    VRX_LOCATE_USER = 0x118,
    VRX_ENABLE_FILTER = 0x119,
    VRX_DISABLE_FILTER = 0x11A,
    VRX_SLEEP_SERVER = 0x11B,
    VRX_WAKE_SERVER = 0x11C,
    VRX_TERMINATE_GAME_SERVER = 0x11D,
    VRX_SEND_SKU_REGISTRY = 0x11E,
    kOpUnsupported11F = 0x11F,
    kOpLoginReply = 0x120,
    kOpUnsupported121 = 0x121,
    kOpSlotRequest = 0x122,
    kOpSlotListRequest = 0x123,
    kOpUnsupported124 = 0x124,
    kOpUdpChannelResult = 0x125,

    // Server events.
    VRX_FORCE_LOGOFF = 0x201,
    VRX_USER_LEFT = 0x202,
    VRX_USER_JOINED = 0x203,
    VRX_USER_INFO = 0x204,
    VRX_SYSTEM_ALERT = 0x205,
    VRX_CLIENT_COUNT = 0x206,
    VRX_ACK = 0x207,
    VRX_USER_LEFT_CHANNEL = 0x208,
    VRX_CHANNEL_CLOSED = 0x209,
    VRX_DUP_USER = 0x20A,
    VRX_SERVER_FULL = 0x20B,
    VRX_USER_JOINED_CHANNEL = 0x20C,
    VRX_SERVER_INFO = 0x20D,
    VRX_CHANNEL_CREATED = 0x20E,
    VRX_CHANNEL_DELETED = 0x20F,
    VRX_READY_LIST = 0x210,
    VRX_USER_LIST = 0x211,
    VRX_SERVER_LIST = 0x212,
    VRX_CHANNEL_DENIED = 0x213,
    VRX_CHANNEL_GRANTED = 0x214,
    kOpConditionalGrant = 0x215,
    VRX_SERVER_REDIRECT = 0x216,
    VRX_HEARTBEAT = 0x217,
    VRX_HEARTBEAT_TIMEOUT = 0x218,
    VRX_CHANNEL_UPDATE = 0x219,
    VRX_FORCE_LEAVE_CHANNEL = 0x21A,
    VRX_USER_LOCATION = 0x21B,
    VRX_GAME_SERVER_STARTED = 0x21C,
    VRX_GAME_SERVER_TERMINATED = 0x21D,
    VRX_VERSIONS_DIFFERENT = 0x21E,
    VRX_SEND_VERSION_STRING = 0x21F,
    VRX_GAME_SKU_REGISTRY_KEY = 0x220,
    VRX_PLUGIN_ACK = 0x221,
    VRX_SERVER_CRASHED = 0x222,
    VRX_OPEN_COMM_CHANNEL_ACK = 0x223,
    VRX_GAME_SERVER_STATE_CHANGE = 0x224,
    VRX_SLOT_UPDATE = 0x225,
    VRX_SLOT_LIST = 0x226,
    VRX_CHANNEL_MASTER = 0x227,
    // Reported by the library itself when a server's control channel closes; never
    // travels.
    VRX_SERVER_DISCONNECTED = 0x2A0,

    VRX_ATTACH = 0x301,
    VRX_SEND_RIFF_LIST = 0x302,
    VRX_MONITOR_MESSAGE = 0x305,
    kOpAttachReply = 0x308,
    VRX_SEND_GAME_SERVERS_LIST = 0x309,
    VRX_RESTART_ROOM_SERVER = 0x30A,
    VRX_SEND_STATISTICS = 0x30B,
    VRX_RIFF_LIST = 0x401,
    VRX_GAME_SERVERS_LIST = 0x402,
    VRX_STATISTICS = 0x403,
    VRX_SYSTEM_ERROR = 0xFFF,
};

// Game messages: types 0x80 to 0x87 as the caller names them, and the wire opcodes that
// say whether the server records the message (plain, logged). Received messages with an
// opcode up to kLastGameOpcode are game messages.
inline constexpr uint16_t kFirstGameType = 0x80;
inline constexpr uint16_t kLastGameType = 0x87;
inline constexpr uint16_t kLastGameOpcode = 0x9A;

enum class GameMessageClass { None, Channel, UserList, OneUser };

// The body layout of a game type or wire opcode (0x88 and everything outside 0x80 to
// 0x98 has none).
constexpr GameMessageClass GameClassOf(uint16_t opcode)
{
    if ((opcode >= 0x80 && opcode <= 0x82) || (opcode >= 0x89 && opcode <= 0x8E))
        return GameMessageClass::Channel;
    if (opcode == 0x83 || opcode == 0x84 || (opcode >= 0x8F && opcode <= 0x92))
        return GameMessageClass::UserList;
    if ((opcode >= 0x85 && opcode <= 0x87) || (opcode >= 0x93 && opcode <= 0x98))
        return GameMessageClass::OneUser;
    return GameMessageClass::None;
}

// The wire opcode of a game message type: 0x80 to 0x87 map to 0x89, 0x8B, ... 0x97
// (plain) and one more (logged); any other type travels unchanged, + 1 when logged.
constexpr uint16_t GameWireOpcode(uint16_t type, bool logged)
{
    if (type >= kFirstGameType && type <= kLastGameType) {
        const uint16_t plain = static_cast<uint16_t>(0x89 + 2 * (type - kFirstGameType));
        return logged ? static_cast<uint16_t>(plain + 1) : plain;
    }
    return logged ? static_cast<uint16_t>(type + 1) : type;
}
