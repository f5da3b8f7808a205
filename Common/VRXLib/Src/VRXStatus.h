// Result codes of every network-play library: 0 is success, every failure is negative
// (-1 to -120). Operations that also deliver a count or a handle return it in place of 0.
// The constants live at global scope with their historical names (misspellings such as
// INCOMPATABLE included), so that status texts built from them match what games expect.
#pragma once

#include <cstdint>

// Signed 32 bits, so the failures below fit as negatives and a count or handle can come back as a
// non-negative value through the same return type.
typedef int32_t VRXSTATUS;

// The only code of zero. It is also the first row of the name table, and a successful call that
// returns a count of zero is indistinguishable from it.
inline constexpr VRXSTATUS VRX_OK                             = 0;
// From here on each value is exactly one below the last, with no gaps. The table below depends on
// that: the row at index -value must hold this name, so VRX_ERR is row 1.
inline constexpr VRXSTATUS VRX_ERR                            = -1;
// Distinct from VRX_TIME_OUT_EXCEEDED (-71) and VRX_DB_CONNECTION_TIMEOUT (-46). Code that reacts
// to a timeout has to test each value it cares about, since nothing groups them.
inline constexpr VRXSTATUS VRX_TIMEOUT                        = -2;
inline constexpr VRXSTATUS VRX_ERR_DUP_USER                   = -3;
inline constexpr VRXSTATUS VRX_ERR_SERVER_FULL                = -4;
inline constexpr VRXSTATUS VRX_ERR_CHANNEL_ALREADY_OPEN       = -5;
inline constexpr VRXSTATUS VRX_NOT_CONNECTED                  = -6;
inline constexpr VRXSTATUS VRX_BAD_COMM_CHANNEL               = -7;
// Separate from the VRX_PARAMETERS_INVALID family at -59 to -64. A caller matching "bad parameter"
// by value sees only the one code it compares against.
inline constexpr VRXSTATUS VRX_BAD_PARAM                      = -8;
inline constexpr VRXSTATUS VRX_NO_MESSAGES                    = -9;
inline constexpr VRXSTATUS VRX_DATABASE_ERROR                 = -10;
inline constexpr VRXSTATUS VRX_USER_NOT_FOUND                 = -11;
inline constexpr VRXSTATUS VRX_GAME_NOT_FOUND                 = -12;
inline constexpr VRXSTATUS VRX_DUP_GAME                       = -13;
inline constexpr VRXSTATUS VRX_NO_BUDDIES                     = -14;
inline constexpr VRXSTATUS VRX_GAME_INVALID                   = -15;
inline constexpr VRXSTATUS VRX_GAME_USER_NOT_FOUND            = -16;
inline constexpr VRXSTATUS VRX_NO_MORE_PERSONAS               = -17;
inline constexpr VRXSTATUS VRX_NO_MORE_BUDDIES                = -18;
inline constexpr VRXSTATUS VRX_NO_MORE_GAMES                  = -19;
inline constexpr VRXSTATUS VRX_SERVER_NOT_FOUND               = -20;
inline constexpr VRXSTATUS VRX_DUP_SERVER                     = -21;
inline constexpr VRXSTATUS VRX_NO_MORE_SERVERS                = -22;
inline constexpr VRXSTATUS VRX_ACCESS_DENIED                  = -23;
inline constexpr VRXSTATUS VRX_NO_MORE_GAMECOMPUTERS          = -24;
inline constexpr VRXSTATUS VRX_NO_MORE_ROOMS                  = -25;
inline constexpr VRXSTATUS VRX_NO_MORE_RECORDS                = -26;
inline constexpr VRXSTATUS VRX_NOT_IMPLEMENTED                = -27;
inline constexpr VRXSTATUS VRX_INVALID_SOCKET                 = -28;
inline constexpr VRXSTATUS VRX_NO_DATA_AVAIL                  = -29;
inline constexpr VRXSTATUS VRX_OUT_OF_MEMORY                  = -30;
inline constexpr VRXSTATUS VRX_BUILD_SOCKET_FAILED            = -31;
inline constexpr VRXSTATUS VRX_CONNECT_SOCKET_FAILED          = -32;
inline constexpr VRXSTATUS VRX_PASSWORD_CHECK_FAILED          = -33;
// The spelling is part of the text VRXStatusName returns for -34. Renaming the constant without
// changing row 34 of the table, or the reverse, makes the two disagree.
inline constexpr VRXSTATUS VRX_INCOMPATABLE_VERSIONS          = -34;
inline constexpr VRXSTATUS VRX_SCORE_NOT_FOUND                = -35;
inline constexpr VRXSTATUS VRX_NO_SCORES                      = -36;
inline constexpr VRXSTATUS VRX_NO_MORE_SCORES                 = -37;
inline constexpr VRXSTATUS VRX_REGISTRY_NOT_FOUND             = -38;
inline constexpr VRXSTATUS VRX_NO_MORE_COMPUTERS              = -39;
inline constexpr VRXSTATUS VRX_SOCKET_LIMIT_EXCEEDED          = -40;
inline constexpr VRXSTATUS VRX_READY_LIST_FULL                = -41;
// The codes from -42 through -50 share the DB_ prefix and follow each other without gaps. A test
// of the form status <= -42 && status >= -50 depends on no other code being inserted into that
// run.
inline constexpr VRXSTATUS VRX_DB_GENERIC_ERROR               = -42;
inline constexpr VRXSTATUS VRX_DB_BAD_COLUMN                  = -43;
inline constexpr VRXSTATUS VRX_DB_REQUIRED_COLUMN_MISSING     = -44;
inline constexpr VRXSTATUS VRX_DB_INVALID_CURSOR_STATE        = -45;
inline constexpr VRXSTATUS VRX_DB_CONNECTION_TIMEOUT          = -46;
inline constexpr VRXSTATUS VRX_DB_CONNECTION_CLOSED           = -47;
inline constexpr VRXSTATUS VRX_DB_CANNOT_OPEN_CONNECTION      = -48;
inline constexpr VRXSTATUS VRX_DB_NETWORK_ERROR               = -49;
inline constexpr VRXSTATUS VRX_DB_NO_MEMORY                   = -50;
inline constexpr VRXSTATUS VRX_CLIENT_CANCELED                = -51;
inline constexpr VRXSTATUS VRX_NOT_ENOUGH_PLAYERS             = -52;
inline constexpr VRXSTATUS VRX_NO_COMPUTERS_AVAILABLE         = -53;
inline constexpr VRXSTATUS VRX_DONT_HAVE_RWLOCK               = -54;
inline constexpr VRXSTATUS VRX_DUP_RECORD                     = -55;
inline constexpr VRXSTATUS VRX_RECORD_NOT_FOUND               = -56;
inline constexpr VRXSTATUS VRX_BAD_SUBSYSTEM_INSTALL          = -57;
inline constexpr VRXSTATUS VRX_SUBSYSTEM_FAILURE              = -58;
// The general form of the parameter codes. The numbered ones that follow encode the position:
// parameter n is -(59 + n), so parameter 3 is -62. Only positions 1 to 5 have a code.
inline constexpr VRXSTATUS VRX_PARAMETERS_INVALID             = -59;
inline constexpr VRXSTATUS VRX_PARAMETER_1_INVALID            = -60;
inline constexpr VRXSTATUS VRX_PARAMETER_2_INVALID            = -61;
inline constexpr VRXSTATUS VRX_PARAMETER_3_INVALID            = -62;
inline constexpr VRXSTATUS VRX_PARAMETER_4_INVALID            = -63;
inline constexpr VRXSTATUS VRX_PARAMETER_5_INVALID            = -64;
inline constexpr VRXSTATUS VRX_ROOM_NOT_CREATED               = -65;
inline constexpr VRXSTATUS VRX_NO_USERS                       = -66;
inline constexpr VRXSTATUS VRX_NO_ROOMS                       = -67;
inline constexpr VRXSTATUS VRX_NO_LOBBIES                     = -68;
inline constexpr VRXSTATUS VRX_NO_USERS_IN_ROOM               = -69;
inline constexpr VRXSTATUS VRX_NO_USERS_IN_LOBBY              = -70;
// A second timeout code, 69 rows after VRX_TIMEOUT. Its table row is 71.
inline constexpr VRXSTATUS VRX_TIME_OUT_EXCEEDED              = -71;
inline constexpr VRXSTATUS VRX_ROOM_NOT_FOUND                 = -72;
inline constexpr VRXSTATUS VRX_LOBBY_NOT_FOUND                = -73;
inline constexpr VRXSTATUS VRX_DUPLICATE_ROOM                 = -74;
inline constexpr VRXSTATUS VRX_LOBBY_NOT_CONNECTED            = -75;
inline constexpr VRXSTATUS VRX_NO_READIED_USERS               = -76;
inline constexpr VRXSTATUS VRX_TOO_MANY_USERS                 = -77;
inline constexpr VRXSTATUS VRX_ROOM_CHANGE_FAILED             = -78;
inline constexpr VRXSTATUS VRX_COULD_NOT_CREATE_ROOM          = -79;
inline constexpr VRXSTATUS VRX_ALREADY_INITIALIZED            = -80;
// The only name that starts with VRXC_ rather than VRX_. Row 81 of the table spells it the same
// way, so a prefix test on the status text treats this code differently from its neighbours.
inline constexpr VRXSTATUS VRXC_NO_CALLBACKS_INITIALIZED      = -81;
// The ANALYZE_ codes take the run from -82 to -92. VRX_ANALYZE_PROTO_ERROR (-90) and
// VRX_ANALYZE_PROTOCOL_INIT_ERROR (-86) are different values despite their similar names.
inline constexpr VRXSTATUS VRX_ANALYZE_NOT_INITIALIZED        = -82;
inline constexpr VRXSTATUS VRX_ANALYZE_ICMP_ERROR             = -83;
inline constexpr VRXSTATUS VRX_ANALYZE_LINE_TROUBLE           = -84;
inline constexpr VRXSTATUS VRX_ANALYZE_BUFFER_TOO_SMALL       = -85;
inline constexpr VRXSTATUS VRX_ANALYZE_PROTOCOL_INIT_ERROR    = -86;
inline constexpr VRXSTATUS VRX_ANALYZE_PROTOCOL_CLOSE_ERROR   = -87;
inline constexpr VRXSTATUS VRX_ANALYZE_PROTOCOL_SEND_ERROR    = -88;
inline constexpr VRXSTATUS VRX_ANALYZE_PROTOCOL_RECEIVE_ERROR = -89;
inline constexpr VRXSTATUS VRX_ANALYZE_PROTO_ERROR            = -90;
inline constexpr VRXSTATUS VRX_ANALYZE_PING_ERROR             = -91;
inline constexpr VRXSTATUS VRX_ANALYZE_PING_TIMEOUT           = -92;
// The VERSION codes take -93 to -98, with VRX_INCOMPATIBLE_SUBSYSTEM spelled differently at -99.
inline constexpr VRXSTATUS VRX_VERSION_CODE_CHANGE            = -93;
// Negative like every other code despite its name. A sign test alone cannot tell it apart from the
// failures around it, so it can only be recognised by comparing against its value.
inline constexpr VRXSTATUS VRX_VERSION_OK                     = -94;
inline constexpr VRXSTATUS VRX_VERSION_INCOMPATABLE_MAJOR     = -95;
inline constexpr VRXSTATUS VRX_VERSION_INCOMPATABLE_API       = -96;
inline constexpr VRXSTATUS VRX_VERSION_INCOMPATABLE_STRUCT    = -97;
inline constexpr VRXSTATUS VRX_INCOMPATABLE_VERSION_STRING    = -98;
inline constexpr VRXSTATUS VRX_INCOMPATIBLE_SUBSYSTEM         = -99;
// Past -99 the values reach three digits. VRXStatusName still finds them because its bound is
// kVRXStatusNameCount, not a fixed width.
inline constexpr VRXSTATUS VRX_TOO_MANY_RIFFS                 = -100;
inline constexpr VRXSTATUS VRX_NO_MORE_TOP_PLAYERS            = -101;
inline constexpr VRXSTATUS VRX_NO_OBCUSTOMERPRIVS             = -102;
inline constexpr VRXSTATUS VRX_NO_MORE_OBCUSTOMERPRIVS        = -103;
inline constexpr VRXSTATUS VRX_ERR_DUP_GREG                   = -104;
inline constexpr VRXSTATUS VRX_CUSTOMERPRIVEXISTS             = -105;
inline constexpr VRXSTATUS VRX_NOT_AUTHORIZED                 = -106;
inline constexpr VRXSTATUS VRX_SHORT_READ                     = -107;
inline constexpr VRXSTATUS VRX_NO_MORE_LEADER_BOARD           = -108;
inline constexpr VRXSTATUS VRX_NO_MONITORS                    = -109;
inline constexpr VRXSTATUS VRX_NO_MORE_MONITORS               = -110;
inline constexpr VRXSTATUS VRX_NO_STATISTICS                  = -111;
inline constexpr VRXSTATUS VRX_NO_MORE_STATISTICS             = -112;
inline constexpr VRXSTATUS VRX_NO_MODULOS                     = -113;
inline constexpr VRXSTATUS VRX_NO_MORE_MODULOS                = -114;
inline constexpr VRXSTATUS VRX_MODULO_NOT_FOUND               = -115;
inline constexpr VRXSTATUS VRX_NO_PERSONALEVELDEFS            = -116;
inline constexpr VRXSTATUS VRX_NO_MORE_PERSONALEVELDEFS       = -117;
inline constexpr VRXSTATUS VRX_PERSONALEVELDEF_NOT_FOUND      = -118;
inline constexpr VRXSTATUS VRX_NO_SYSTEM_MESSAGES             = -119;
// The most negative code. A new code has to take -121, get a row appended to VRXStatusNameTable
// and raise kVRXStatusNameCount to 122. Otherwise VRXStatusName returns nullptr for it.
inline constexpr VRXSTATUS VRX_NO_MORE_SYSTEM_MESSAGES        = -120;

// The name table: one row per status, indexed by the negated value, each row a fixed
// 64-byte field (the name, its terminating zero, zero fill).
inline constexpr int kVRXStatusNameCount = 121;
// Each row holds up to 63 characters plus the terminating zero. The longest name,
// VRX_ANALYZE_PROTOCOL_RECEIVE_ERROR, uses 34 of them. In C++ a literal longer than the row does
// not compile.
inline constexpr int kVRXStatusNameSize = 64;

// Inline constexpr, so every file that includes this header refers to one table usable in constant
// expressions. Row order must match the values above: row 8 is "VRX_BAD_PARAM" because
// VRX_BAD_PARAM is -8.
inline constexpr char VRXStatusNameTable[kVRXStatusNameCount][kVRXStatusNameSize] = {
    "VRX_OK",
    "VRX_ERR",
    "VRX_TIMEOUT",
    "VRX_ERR_DUP_USER",
    "VRX_ERR_SERVER_FULL",
    "VRX_ERR_CHANNEL_ALREADY_OPEN",
    "VRX_NOT_CONNECTED",
    "VRX_BAD_COMM_CHANNEL",
    "VRX_BAD_PARAM",
    "VRX_NO_MESSAGES",
    "VRX_DATABASE_ERROR",
    "VRX_USER_NOT_FOUND",
    "VRX_GAME_NOT_FOUND",
    "VRX_DUP_GAME",
    "VRX_NO_BUDDIES",
    "VRX_GAME_INVALID",
    "VRX_GAME_USER_NOT_FOUND",
    "VRX_NO_MORE_PERSONAS",
    "VRX_NO_MORE_BUDDIES",
    "VRX_NO_MORE_GAMES",
    "VRX_SERVER_NOT_FOUND",
    "VRX_DUP_SERVER",
    "VRX_NO_MORE_SERVERS",
    "VRX_ACCESS_DENIED",
    "VRX_NO_MORE_GAMECOMPUTERS",
    "VRX_NO_MORE_ROOMS",
    "VRX_NO_MORE_RECORDS",
    "VRX_NOT_IMPLEMENTED",
    "VRX_INVALID_SOCKET",
    "VRX_NO_DATA_AVAIL",
    "VRX_OUT_OF_MEMORY",
    "VRX_BUILD_SOCKET_FAILED",
    "VRX_CONNECT_SOCKET_FAILED",
    "VRX_PASSWORD_CHECK_FAILED",
    "VRX_INCOMPATABLE_VERSIONS",
    "VRX_SCORE_NOT_FOUND",
    "VRX_NO_SCORES",
    "VRX_NO_MORE_SCORES",
    "VRX_REGISTRY_NOT_FOUND",
    "VRX_NO_MORE_COMPUTERS",
    "VRX_SOCKET_LIMIT_EXCEEDED",
    "VRX_READY_LIST_FULL",
    "VRX_DB_GENERIC_ERROR",
    "VRX_DB_BAD_COLUMN",
    "VRX_DB_REQUIRED_COLUMN_MISSING",
    "VRX_DB_INVALID_CURSOR_STATE",
    "VRX_DB_CONNECTION_TIMEOUT",
    "VRX_DB_CONNECTION_CLOSED",
    "VRX_DB_CANNOT_OPEN_CONNECTION",
    "VRX_DB_NETWORK_ERROR",
    "VRX_DB_NO_MEMORY",
    "VRX_CLIENT_CANCELED",
    "VRX_NOT_ENOUGH_PLAYERS",
    "VRX_NO_COMPUTERS_AVAILABLE",
    "VRX_DONT_HAVE_RWLOCK",
    "VRX_DUP_RECORD",
    "VRX_RECORD_NOT_FOUND",
    "VRX_BAD_SUBSYSTEM_INSTALL",
    "VRX_SUBSYSTEM_FAILURE",
    "VRX_PARAMETERS_INVALID",
    "VRX_PARAMETER_1_INVALID",
    "VRX_PARAMETER_2_INVALID",
    "VRX_PARAMETER_3_INVALID",
    "VRX_PARAMETER_4_INVALID",
    "VRX_PARAMETER_5_INVALID",
    "VRX_ROOM_NOT_CREATED",
    "VRX_NO_USERS",
    "VRX_NO_ROOMS",
    "VRX_NO_LOBBIES",
    "VRX_NO_USERS_IN_ROOM",
    "VRX_NO_USERS_IN_LOBBY",
    "VRX_TIME_OUT_EXCEEDED",
    "VRX_ROOM_NOT_FOUND",
    "VRX_LOBBY_NOT_FOUND",
    "VRX_DUPLICATE_ROOM",
    "VRX_LOBBY_NOT_CONNECTED",
    "VRX_NO_READIED_USERS",
    "VRX_TOO_MANY_USERS",
    "VRX_ROOM_CHANGE_FAILED",
    "VRX_COULD_NOT_CREATE_ROOM",
    "VRX_ALREADY_INITIALIZED",
    "VRXC_NO_CALLBACKS_INITIALIZED",
    "VRX_ANALYZE_NOT_INITIALIZED",
    "VRX_ANALYZE_ICMP_ERROR",
    "VRX_ANALYZE_LINE_TROUBLE",
    "VRX_ANALYZE_BUFFER_TOO_SMALL",
    "VRX_ANALYZE_PROTOCOL_INIT_ERROR",
    "VRX_ANALYZE_PROTOCOL_CLOSE_ERROR",
    "VRX_ANALYZE_PROTOCOL_SEND_ERROR",
    "VRX_ANALYZE_PROTOCOL_RECEIVE_ERROR",
    "VRX_ANALYZE_PROTO_ERROR",
    "VRX_ANALYZE_PING_ERROR",
    "VRX_ANALYZE_PING_TIMEOUT",
    "VRX_VERSION_CODE_CHANGE",
    "VRX_VERSION_OK",
    "VRX_VERSION_INCOMPATABLE_MAJOR",
    "VRX_VERSION_INCOMPATABLE_API",
    "VRX_VERSION_INCOMPATABLE_STRUCT",
    "VRX_INCOMPATABLE_VERSION_STRING",
    "VRX_INCOMPATIBLE_SUBSYSTEM",
    "VRX_TOO_MANY_RIFFS",
    "VRX_NO_MORE_TOP_PLAYERS",
    "VRX_NO_OBCUSTOMERPRIVS",
    "VRX_NO_MORE_OBCUSTOMERPRIVS",
    "VRX_ERR_DUP_GREG",
    "VRX_CUSTOMERPRIVEXISTS",
    "VRX_NOT_AUTHORIZED",
    "VRX_SHORT_READ",
    "VRX_NO_MORE_LEADER_BOARD",
    "VRX_NO_MONITORS",
    "VRX_NO_MORE_MONITORS",
    "VRX_NO_STATISTICS",
    "VRX_NO_MORE_STATISTICS",
    "VRX_NO_MODULOS",
    "VRX_NO_MORE_MODULOS",
    "VRX_MODULO_NOT_FOUND",
    "VRX_NO_PERSONALEVELDEFS",
    "VRX_NO_MORE_PERSONALEVELDEFS",
    "VRX_PERSONALEVELDEF_NOT_FOUND",
    "VRX_NO_SYSTEM_MESSAGES",
    "VRX_NO_MORE_SYSTEM_MESSAGES",
};

// The name of a status, or nullptr for a value that has no row (positive or below -120).
constexpr const char* VRXStatusName(VRXSTATUS status)
{
    // Both bounds are checked before negating. For example, -120 passes and reads row 120, the
    // last one; -121, INT32_MIN and every positive count or handle return nullptr, although a
    // positive value is a success.
    if (status > 0 || status <= -kVRXStatusNameCount)
        return nullptr;
    // Past the check the status lies between -120 and 0, so negating it cannot overflow and always
    // yields an index from 0 to 120.
    return VRXStatusNameTable[-status];
}
