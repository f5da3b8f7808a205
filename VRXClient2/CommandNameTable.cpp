/*
 * Maps the library's numeric command and message ids to readable names for logging. A fixed array
 * of id/name pairs is loaded into a lookup map when the single global table is constructed, and
 * CommandName queries that table. An id that is not listed gets a formatted placeholder rather
 * than a null pointer. Names of listed ids are string literals, so those pointers stay valid for
 * the whole program, while a placeholder lives in a per-thread buffer.
 */
#include "VRXClient2/CommandNameTable.h"

#include <cstdio>

namespace {

// One row of the table: an id and the literal that names it.
struct NamedId {
    uint32_t id;
    const char* name;
};

// The ids are grouped by their leading hex digit (0x1xx, 0x2xx and so on); rows can go in any
// order, because lookup goes through the map and not the array position.
constexpr NamedId kNames[] = {
    {0x100, "VRX_LOGIN"},
    {0x101, "VRX_GET_USER_LIST"},
    {0x102, "VRX_GET_MY_USER_DATA"},
    {0x103, "VRX_SET_MY_USER_DATA"},
    {0x104, "VRX_LOG_OFF_SERVER"},
    {0x105, "VRX_CLOSE_COMM_CHANNEL"},
    {0x106, "VRX_OPEN_COMM_CHANNEL"},
    {0x107, "VRX_GET_CLIENT_COUNT"},
    {0x108, "VRX_START_GAME"},
    {0x109, "VRX_READY_FOR_GAME"},
    {0x10A, "VRX_START_GAME_SERVER"},
    {0x10B, "VRX_SET_SLEEP_STATE"},
    {0x10C, "VRX_GET_SERVER_INFO"},
    {0x10D, "VRX_SET_COMM_FLAGS"},
    {0x10E, "VRX_GET_READY_LIST"},
    {0x10F, "VRX_SEND_SERVER_LIST"},
    {0x110, "VRX_SET_COMM_CHANNEL_RATE"},
    {0x111, "VRX_SET_HEARTBEAT_TIMEOUT"},
    {0x112, "VRX_GET_HEARTBEAT_TIMEOUT"},
    {0x113, "VRX_SET_CHANNEL_DATA"},
    {0x114, "VRX_FILE_START"},
    {0x115, "VRX_FILE_DATA"},
    {0x116, "VRX_FILE_COMPLETED"},
    {0x117, "VRX_BOOT_USER_FROM_CHANNEL"},
    {0x118, "VRX_LOCATE_USER"},
    {0x119, "VRX_ENABLE_FILTER"},
    {0x11A, "VRX_DISABLE_FILTER"},
    {0x11B, "VRX_SLEEP_SERVER"},
    {0x11C, "VRX_WAKE_SERVER"},
    {0x11D, "VRX_TERMINATE_GAME_SERVER"},
    {0x11E, "VRX_SEND_SKU_REGISTRY"},
    {0x201, "VRX_FORCE_LOGOFF"},
    {0x202, "VRX_USER_LEFT"},
    {0x203, "VRX_USER_JOINED"},
    {0x204, "VRX_USER_INFO"},
    {0x205, "VRX_SYSTEM_ALERT"},
    {0x206, "VRX_CLIENT_COUNT"},
    {0x207, "VRX_ACK"},
    {0x208, "VRX_USER_LEFT_CHANNEL"},
    {0x209, "VRX_CHANNEL_CLOSED"},
    {0x20A, "VRX_DUP_USER"},
    {0x20B, "VRX_SERVER_FULL"},
    {0x20C, "VRX_USER_JOINED_CHANNEL"},
    {0x20D, "VRX_SERVER_INFO"},
    {0x20E, "VRX_CHANNEL_CREATED"},
    {0x20F, "VRX_CHANNEL_DELETED"},
    {0x210, "VRX_READY_LIST"},
    {0x211, "VRX_USER_LIST"},
    {0x212, "VRX_SERVER_LIST"},
    {0x213, "VRX_CHANNEL_DENIED"},
    {0x214, "VRX_CHANNEL_GRANTED"},
    {0x216, "VRX_SERVER_REDIRECT"},
    {0x217, "VRX_HEARTBEAT"},
    {0x218, "VRX_HEARTBEAT_TIMEOUT"},
    {0x219, "VRX_CHANNEL_UPDATE"},
    {0x21A, "VRX_FORCE_LEAVE_CHANNEL"},
    {0x21B, "VRX_USER_LOCATION"},
    {0x21C, "VRX_GAME_SERVER_STARTED"},
    {0x21D, "VRX_GAME_SERVER_TERMINATED"},
    {0x21E, "VRX_VERSIONS_DIFFERENT"},
    {0x21F, "VRX_SEND_VERSION_STRING"},
    {0x220, "VRX_GAME_SKU_REGISTRY_KEY"},
    {0x221, "VRX_PLUGIN_ACK"},
    {0x222, "VRX_SERVER_CRASHED"},
    {0x223, "VRX_OPEN_COMM_CHANNEL_ACK"},
    {0x224, "VRX_GAME_SERVER_STATE_CHANGE"},
    {0x2A0, "VRX_SERVER_DISCONNECTED"},
    {0x2A1, "VRX_INTERNAL_CONNECT"},
    {0x2A2, "VRX_SET_SERVER_INFO"},
    {0x301, "VRX_ATTACH"},
    {0x302, "VRX_SEND_RIFF_LIST"},
    {0x303, "VRX_OPEN_RIFF"},
    {0x304, "VRX_MONITOR_COMMAND"},
    {0x305, "VRX_MONITOR_MESSAGE"},
    {0x306, "VRX_ATTACH_ACK"},
    {0x307, "VRX_LOGIN_ACK"},
    {0x309, "VRX_SEND_GAME_SERVERS_LIST"},
    {0x30A, "VRX_RESTART_ROOM_SERVER"},
    {0x30B, "VRX_SEND_STATISTICS"},
    {0x401, "VRX_RIFF_LIST"},
    {0x402, "VRX_GAME_SERVERS_LIST"},
    {0x403, "VRX_STATISTICS"},
    {0x501, "VRX_USER_LOGIN"},
    {0x502, "VRX_GAME_LOGIN"},
    {0x503, "VRX_REGISTER_GAME_LOGIN"},
    {0x504, "VRX_SET_GAME_BLOB"},
    {0x505, "VRX_GET_NEXT_SERVER"},
    {0x506, "VRX_NEW_OB_ACCOUNT"},
    {0x507, "VRX_NEW_GAME_ACCOUNT"},
    {0x508, "VRX_UPDATE_OB_ACCOUNT"},
    {0x509, "VRX_UPDATE_GAME_ACCOUNT"},
    {0x50A, "VRX_LOCATE_PLAYER"},
    {0x50B, "VRX_GET_BUDDY_LIST"},
    {0x50C, "VRX_ADD_BUDDY_LIST"},
    {0x50D, "VRX_DELETE_BUDDY_LIST"},
    {0x50E, "VRX_CLEAR_BUDDY_LIST"},
    {0x50F, "VRX_REGISTER_GAME_LOGOUT"},
    {0x510, "VRX_GET_GENERIC_HS_DATA"},
    {0x601, "VRX_USER_VALID"},
    {0x602, "VRX_USER_INVALID"},
    {0x603, "VRX_GAME_BLOB"},
    {0x604, "VRX_NO_GAME_BLOB"},
    {0x605, "VRX_NEXT_SERVER"},
    {0x606, "VRX_OB_ACCOUNT_INFO"},
    {0x607, "VRX_GAME_ACCOUNT_INFO"},
    {0x608, "VRX_BUDDY_LIST"},
    {0x609, "VRX_PLAYER_LOCATION"},
    {0x60A, "VRX_DB_ERROR"},
    {0x60B, "VRX_HS_DATA"},
    {0x701, "VRX_KILL_SERVER"},
    {0x702, "VRX_INIT_SERVER"},
    {0x703, "VRX_ATTACH_SERVER"},
    {0x705, "VRX_EXTERNAL_SOURCE"},
    {0x781, "VRX_UPDATE_SERVER_STATISTICS"},
    {0x782, "VRX_INITIAL_SERVER_STATISTICS"},
    {0x783, "VRX_SERVERDAEMON_UPDATE_RATE"},
    {0x901, "VRX_DLL_INTERNAL"},
    {0xFFF, "VRX_SYSTEM_ERROR"},
};

}  // namespace

CommandNameTable::CommandNameTable()
{
    // The map is built once here, so every later Lookup is a map search rather than a walk over
    // the array.
    for (const NamedId& row : kNames)
        m_names.emplace(row.id, row.name);
}

const char* CommandNameTable::Lookup(uint32_t id) const
{
    if (const auto found = m_names.find(id); found != m_names.end())
        return found->second;
    // One buffer per thread: misses on the delivery thread and on the game's thread never
    // write into each other's text.
    thread_local char missed[128];
    // The next miss on the same thread reuses this buffer, so a caller must use or copy the text
    // before another lookup misses. %3X pads short ids, giving "VRX_<UNDEFINED COMMAND   5>" for
    // 5, and does not cut longer ones such as 0x1234.
    std::snprintf(missed, sizeof missed, "VRX_<UNDEFINED COMMAND %3X>", id);
    return missed;
}

// Built when the library is loaded, before its entry point runs.
const CommandNameTable g_commandNames;

const char* CommandName(uint32_t id)
{
    // Hits only search the const map, and misses write only the calling thread's buffer, so calls
    // from different threads do not write into each other's text.
    return g_commandNames.Lookup(id);
}
