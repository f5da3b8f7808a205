// Starting the game's executable for a room match or for single play: the settings that
// name the executable ("LobbyExe_XX", "LobbySng_XX", "LobbyCmd_XX" under VRXUSERCLIENT,
// the App Paths entry), the argument vector built from the game's command text or the
// single-play format, and the start itself.
//
// The game always gets an argument vector (argv[0] its path, one argument per token),
// never a shell or one joined command line: room values that other players or the servers
// chose (the game server's address, a room's name) travel as whole arguments and are
// checked before they are used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "platform/Process.h"

namespace vrxclient {

// Keys under HKEY_LOCAL_MACHINE.
inline constexpr char kUserClientKey[] = "SOFTWARE\\Orrenbrook\\Vexmoor\\VRXUSERCLIENT";
inline constexpr char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// Longest argument handed to the game; a longer token is cut.
inline constexpr std::size_t kMaxGameArgument = 127;

// The values of one server side that the arguments may carry.
struct LaunchSide {
    uint32_t serverWordA = 0;  // first word of the game server's SERVER_INFO
    uint32_t port = 0;         // game server port
    std::string address;       // game server address text
    std::string userName;      // this user's name on that side
    uint32_t userId = 0;       // this user's id on that side
    std::string roomName;      // the current room's name
};

// What is started: the program, its arguments after argv[0], the working folder (empty:
// the caller's).
struct GameCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path folder;
};

// Reads a text value of at most size - 1 characters under a key of HKEY_LOCAL_MACHINE (the
// library's ReadSystemValue: "/" turned into "\"); nothing when it cannot be read.
using SystemValueReader =
    std::function<std::optional<std::string>(std::string_view key, std::string_view name, std::size_t size)>;

// The game code: the first two characters of the lobby channel's name. -38 unless both
// are among A-Z, a-z and 0-9 (the name comes from the server and picks the executable).
VRXSTATUS GameCodeOfChannel(std::string_view channelName, std::string& code);

// The room launch's arguments from the game's command text: tokens split at blanks, ",",
// tab, line feed and carriage return, each cut at 127 characters; in a token holding "$"
// the part from the first "$" on is replaced by the value the next character picks
// ($1 server word A, $2 ready count, $3 port, $4 address, $5 user name, $6 user id,
// $7 room name; any other character: no change). -59 (and a log line) when $4 is used and
// the address is no dotted IPv4 address, or $7 is used and the room name holds a byte
// that is not printable, or begins an argument with "-" or "/".
VRXSTATUS BuildGameCommandLine(std::vector<std::string>& arguments, std::string_view commandText, int32_t readyCount,
                               const LaunchSide& side);

// The single-play arguments: the "LobbySng_XX" format split at blanks and tabs, each token
// filled with (server word A, 0, port, address, user name) in order. Only %d %i %u %x for
// the first three values and %s for the last two are taken, each with a width of up to
// three digits (a leading 0 pads numbers with zeros), and %%; any other format, or more
// than five values, is -38. -59 when the address is used and is no dotted IPv4 address.
VRXSTATUS FormatSinglePlayArguments(std::vector<std::string>& arguments, std::string_view format,
                                    const LaunchSide& side);

// Gathers what LaunchGame starts: the executable named by "LobbyExe_XX" (XX the game code
// of the lobby channel), its App Paths path and "Path" folder, and the arguments (a ready
// count other than 0: the command text, "LobbyCmd_XX" must exist; 0: the "LobbySng_XX"
// format). -38 for a missing value or a bad game code, -59 for unsafe room values.
VRXSTATUS PrepareGameCommand(GameCommand& command, const SystemValueReader& readValue,
                             std::string_view lobbyChannelName, const LaunchSide& side, int32_t readyCount,
                             std::string_view commandText);

// Starts the game with descriptors 0 to 2 only. When it cannot be started: the box
// "Error During Launch" with the arguments as its text, and -12 (VRX_GAME_NOT_FOUND).
// `pid` is set as soon as the game runs, before anything else that may throw.
VRXSTATUS StartGameProcess(const GameCommand& command, platform::ProcessId& pid);

// True for a dotted IPv4 address of four decimal parts 0 to 255.
bool IsDottedIPv4(std::string_view text);

}  // namespace vrxclient
