/*
 * Turns a lobby channel's name, the settings it selects and one server side's values into a
 * program path, an argument vector and a working folder, then starts that program.
 * PrepareGameCommand drives the build: GameCodeOfChannel picks the settings' suffix, the settings
 * name the executable and the App Paths entry, and either BuildGameCommandLine (room launch) or
 * FormatSinglePlayArguments (single play) fills the arguments. The result is built in a local
 * GameCommand and moved into the caller's only when every step succeeds. StartGameProcess then
 * runs it. IsDottedIPv4 checks the address before either builder places it in an argument.
 */
#include "VRXClient2/GameLaunch.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/SystemMessageBox.h"
#include "platform/WindowsPath.h"

namespace vrxclient {
namespace {

// ASCII letters and digits only, tested by range so the locale plays no part.
bool isCodeCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isPrintable(std::string_view text)
{
    // Bytes 0x20 to 0x7E. An empty text passes, because all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

// Splits at any run of the separator characters.
std::vector<std::string_view> tokens(std::string_view text, std::string_view separators)
{
    // The views point into `text`, which must outlive them. Example: "a,, b" split at " ," gives
    // "a" and "b"; an empty text or one made only of separators gives no tokens.
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        at = text.find_first_not_of(separators, at);
        if (at == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::string_view::npos)
            end = text.size();
        found.push_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}

std::string_view cut(std::string_view text)
{
    // A 200-character token keeps its first 127 characters; a shorter token is unchanged.
    return text.substr(0, std::min(text.size(), kMaxGameArgument));
}

VRXSTATUS refuseAddress(const std::string& address)
{
    // Logs only the address's length, not its text.
    VRXLOG(<< "Launch refused: the game server address is no dotted IPv4 address (" << address.size()
           << " bytes)");
    return VRX_PARAMETERS_INVALID;
}

}  // namespace

bool IsDottedIPv4(std::string_view text)
{
    if (text.empty() || text.size() > 15)
        return false;
    in_addr parsed{};
    // inet_pton returns 1 only for a complete dotted address; 0 and -1 both count as false.
    return ::inet_pton(AF_INET, std::string(text).c_str(), &parsed) == 1;
}

VRXSTATUS GameCodeOfChannel(std::string_view channelName, std::string& code)
{
    if (channelName.size() < 2 || !isCodeCharacter(channelName[0]) || !isCodeCharacter(channelName[1])) {
        VRXLOG(<< "Launch refused: the lobby channel's name gives no game code");
        return VRX_REGISTRY_NOT_FOUND;
    }
    // `code` is written only on success, so a refused name leaves it as it was.
    code.assign(channelName.substr(0, 2));
    return VRX_OK;
}

VRXSTATUS BuildGameCommandLine(std::vector<std::string>& arguments, std::string_view commandText, int32_t readyCount,
                               const LaunchSide& side)
{
    // Cleared first, so a refusal leaves the arguments built so far; PrepareGameCommand builds
    // into a local object, which keeps the caller's command untouched.
    arguments.clear();
    for (std::string_view token : tokens(commandText, " ,\t\n\r")) {
        // Cut before "$" is searched, so a "$" beyond character 127 is never substituted.
        token = cut(token);
        const std::size_t dollar = token.find('$');
        // A "$" at a token's end is kept literally.
        if (dollar == std::string_view::npos || dollar + 1 >= token.size()) {
            arguments.emplace_back(token);
            continue;
        }
        std::string value;
        switch (token[dollar + 1]) {
        case '1':
            // Cast to signed, so a word A of 0xFFFFFFFF prints as "-1".
            value = std::to_string(static_cast<int32_t>(side.serverWordA));
            break;
        case '2':
            value = std::to_string(readyCount);
            break;
        case '3':
            value = std::to_string(side.port);
            break;
        case '4':
            if (!IsDottedIPv4(side.address))
                return refuseAddress(side.address);
            VRXLOG(<< "IP Address = " << side.address << "\r\n");
            value = side.address;
            break;
        case '5':
            value = side.userName;
            break;
        case '6':
            value = std::to_string(side.userId);
            break;
        case '7':
            // Only a room name that starts the argument (the "$" at position 0) is refused for a
            // leading "-" or "/".
            if (!isPrintable(side.roomName) ||
                (dollar == 0 && !side.roomName.empty() && (side.roomName[0] == '-' || side.roomName[0] == '/'))) {
                VRXLOG(<< "Launch refused: the room name cannot be handed to the game as an argument");
                return VRX_PARAMETERS_INVALID;
            }
            value = side.roomName;
            break;
        default:
            arguments.emplace_back(token);
            continue;
        }
        // Whatever follows the selector character is dropped: "-port=$3xyz" with port 7777 becomes
        // "-port=7777".
        arguments.push_back(std::string(token.substr(0, dollar)) + value);
    }
    return VRX_OK;
}

VRXSTATUS FormatSinglePlayArguments(std::vector<std::string>& arguments, std::string_view format,
                                    const LaunchSide& side)
{
    arguments.clear();
    // Counted across all tokens, not per token, so a value's place in the whole format decides
    // which value it gets.
    int used = 0;  // values taken so far, in order: word A, 0, port, address, user name
    for (std::string_view token : tokens(format, " \t")) {
        std::string argument;
        for (std::size_t at = 0; at < token.size(); ++at) {
            if (token[at] != '%') {
                argument.push_back(token[at]);
                continue;
            }
            ++at;
            bool zeros = false;
            std::size_t width = 0, digits = 0;
            // A "0" right after "%" means zero padding, and it is not counted as a width digit.
            if (at < token.size() && token[at] == '0') {
                zeros = true;
                ++at;
            }
            // At most three width digits. In "%1234d" the fourth digit becomes the conversion
            // character and the format is refused.
            while (at < token.size() && token[at] >= '0' && token[at] <= '9' && digits < 3) {
                width = width * 10 + static_cast<std::size_t>(token[at] - '0');
                ++at;
                ++digits;
            }
            // A "%" or "%05" at a token's end has no conversion character and is refused.
            if (at >= token.size())
                return VRX_REGISTRY_NOT_FOUND;
            const char conversion = token[at];
            // "%%" gives one "%" only when there is no flag or width; "%0%" falls through and is
            // refused.
            if (conversion == '%' && !zeros && digits == 0) {
                argument.push_back('%');
                continue;
            }
            std::string value;
            if (used < 3 && (conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x')) {
                // Values 0, 1 and 2 are word A, the constant 0 and the port; a %s in these places
                // is refused.
                const uint32_t number = used == 0 ? side.serverWordA : used == 1 ? 0 : side.port;
                char text[16];
                if (conversion == 'u')
                    std::snprintf(text, sizeof text, "%u", number);
                else if (conversion == 'x')
                    std::snprintf(text, sizeof text, "%x", number);
                else
                    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(number));
                value = text;
            } else if ((used == 3 || used == 4) && conversion == 's') {
                // The address is checked only when its %s is actually reached.
                if (used == 3 && !IsDottedIPv4(side.address))
                    return refuseAddress(side.address);
                value = used == 3 ? side.address : side.userName;
                // Strings are always padded with blanks, even when the format asks for zeros.
                zeros = false;
            } else {
                VRXLOG(<< "Launch refused: the single-play format does not fit its values");
                return VRX_REGISTRY_NOT_FOUND;
            }
            ++used;
            if (value.size() < width) {
                const bool sign = zeros && !value.empty() && value[0] == '-';
                // With zeros, padding goes after a leading minus: "%05d" of word A 0xFFFFFFFF
                // gives "-1", then "-0001".
                value.insert(sign ? 1 : 0, width - value.size(), zeros ? '0' : ' ');
            }
            argument += value;
        }
        // The cut applies to the whole formatted argument, padding included.
        arguments.emplace_back(cut(argument));
    }
    return VRX_OK;
}

VRXSTATUS PrepareGameCommand(GameCommand& command, const SystemValueReader& readValue,
                             std::string_view lobbyChannelName, const LaunchSide& side, int32_t readyCount,
                             std::string_view commandText)
{
    std::string code;
    if (const VRXSTATUS status = GameCodeOfChannel(lobbyChannelName, code); status != VRX_OK)
        return status;
    // 128 and 256 are the read sizes handed to the reader, which returns at most size - 1
    // characters.
    const std::optional<std::string> executable = readValue(kUserClientKey, "LobbyExe_" + code, 128);
    if (!executable || executable->empty())
        return VRX_REGISTRY_NOT_FOUND;
    std::optional<std::string> singleFormat;
    if (readyCount != 0) {
        // Only the existence of "LobbyCmd_XX" is tested; the arguments come from `commandText`.
        if (!readValue(kUserClientKey, "LobbyCmd_" + code, 256))
            return VRX_REGISTRY_NOT_FOUND;
    } else {
        singleFormat = readValue(kUserClientKey, "LobbySng_" + code, 256);
        if (!singleFormat)
            return VRX_REGISTRY_NOT_FOUND;
    }
    const std::string appKey = std::string(kAppPathsKey) + "\\" + *executable;
    // The empty value name reads the App Paths entry's default value, which is taken as the
    // program path.
    const std::optional<std::string> path = readValue(appKey, "", 256);
    if (!path || path->empty())
        return VRX_REGISTRY_NOT_FOUND;

    GameCommand built;
    built.program = platform::mapPath(*path);
    const VRXSTATUS status = readyCount != 0 ? BuildGameCommandLine(built.arguments, commandText, readyCount, side)
                                             : FormatSinglePlayArguments(built.arguments, *singleFormat, side);
    if (status != VRX_OK)
        return status;
    // An unreadable or empty "Path" leaves the folder empty.
    if (const std::optional<std::string> folder = readValue(appKey, "Path", 256); folder && !folder->empty())
        built.folder = platform::mapPath(*folder);
    command = std::move(built);
    return VRX_OK;
}

VRXSTATUS StartGameProcess(const GameCommand& command, platform::ProcessId& pid)
{
    std::string error;
    const std::optional<platform::ProcessId> started =
        platform::startProgram(command.program, command.arguments, command.folder, &error, true);
    if (started) {
        pid = *started;
        VRXLOG(<< "Game started: " << command.program.string() << " (process " << pid << ")");
        return VRX_OK;
    }
    std::string text;
    // The box text joins the arguments with single blanks and does not include the program path.
    for (const std::string& argument : command.arguments)
        text += (text.empty() ? "" : " ") + argument;
    VRXLOG(<< "Error During Launch: " << error);
    platform::SystemMessageBox(text, "Error During Launch", 0);
    // Every start failure returns this status, whatever the reported error.
    return VRX_GAME_NOT_FOUND;
}

}  // namespace vrxclient
