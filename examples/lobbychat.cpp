// lobbychat: loads the lobby client library as a game does, logs in to a lobby server,
// shows its channels, the users coming and going and the chat, and sends every line typed
// to everybody logged in. It logs off and ends at the end of its input.
//
//   lobbychat [--library PATH] HOST PORT NAME
//
// The library finds the system library through the registry store (key
// HKEY_LOCAL_MACHINE\SOFTWARE\Orrenbrook\Vexmoor\DLL, value "VRXDLL"); scripts/run
// lobbychat NAME sets up a store of its own and starts the demo lobby beside it. The
// library's log is VRXClient_Log.txt in the current folder.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "VRXClient2/include/VRXClint.h"
#include "platform/LibraryLoader.h"

namespace {

std::mutex g_output;

void say(const std::string& line)
{
    std::lock_guard guard(g_output);
    std::cout << line << std::endl;
}

void chatLine(void*, const char* channel, const char* user, uint32_t, const char* text, int32_t)
{
    std::string line;
    if (channel && *channel)
        line += std::string("[") + channel + "] ";
    line += std::string(user ? user : "") + ": " + (text ? text : "");
    say(line);
}

void lobbyChannel(void*, const ChannelRecord* record, int32_t change)
{
    const std::string name(record->entry.name, strnlen(record->entry.name, sizeof record->entry.name));
    switch (change) {
    case VRXC_ADD_ITEM:
        say("channel: " + name);
        break;
    case VRXC_REMOVE_ITEM:
        say("channel closed: " + name);
        break;
    default:
        say("channel changed: " + name + " (" + std::to_string(record->entry.userCount) + " users)");
        break;
    }
}

void connection(void*, int32_t first, int32_t)
{
    say(first == 0 ? "*** logged out by the lobby" : "*** the lobby server went away");
}

template <typename Signature>
Signature* bind(platform::ModuleHandle library, const char* name)
{
    auto* function = reinterpret_cast<Signature*>(platform::GetProcAddress(library, name));
    if (!function)
        std::fprintf(stderr, "the library lacks %s\n", name);
    return function;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string libraryPath = VRXCLINT_LIBRARY_PATH;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--library") == 0) {
        libraryPath = argv[2];
        first = 3;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: %s [--library PATH] HOST PORT NAME\n", argv[0]);
        return 2;
    }
    const char* host = argv[first];
    const uint32_t port = static_cast<uint32_t>(std::strtoul(argv[first + 1], nullptr, 10));
    const char* name = argv[first + 2];

    const platform::ModuleHandle library = platform::LoadLibrary(libraryPath);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", libraryPath.c_str());
        return 1;
    }
    auto* registerChat = bind<decltype(RegisterChatCallbacks)>(library, "RegisterChatCallbacks");
    auto* registerList = bind<decltype(RegisterListCallbacks)>(library, "RegisterListCallbacks");
    auto* registerStatus = bind<decltype(RegisterStatusCallbacks)>(library, "RegisterStatusCallbacks");
    auto* setVerbose = bind<decltype(SetVerboseMode)>(library, "SetVerboseMode");
    auto* connect = bind<decltype(ConnectToLobbyServer)>(library, "ConnectToLobbyServer");
    auto* disconnect = bind<decltype(DisconnectFromLobbyServer)>(library, "DisconnectFromLobbyServer");
    auto* sendChat = bind<decltype(SendChatToAllUsersLoggedIn)>(library, "SendChatToAllUsersLoggedIn");
    auto* errorString = bind<decltype(GetErrorString)>(library, "GetErrorString");
    if (!registerChat || !registerList || !registerStatus || !setVerbose || !connect || !disconnect || !sendChat ||
        !errorString)
        return 1;

    registerChat(&chatLine, nullptr, nullptr);
    registerList(nullptr, nullptr, nullptr, &lobbyChannel, nullptr);
    registerStatus(nullptr, &connection, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    setVerbose(0);  // the lobby's notices (users coming and going) are of level 0

    say(std::string("connecting to ") + host + ":" + std::to_string(port) + " as " + name);
    // The user id asked for; the server answers with the one it gives this user.
    const uint32_t userId = 1000 + static_cast<uint32_t>(::getpid() % 100000);
    const int32_t result = connect(name, userId, host, port, nullptr, 0);
    if (result != 0) {
        char text[256];
        errorString(result, text, sizeof text - 1);
        std::fprintf(stderr, "cannot log in: %s\n", text);
        return 1;
    }
    say("logged in; type a line to chat, end the input to leave");

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        const int32_t sent = sendChat(line.c_str(), static_cast<uint32_t>(line.size() + 1));
        if (sent != 0) {
            char text[256];
            errorString(sent, text, sizeof text - 1);
            say(std::string("*** not sent: ") + text);
        } else {
            say(std::string(name) + ": " + line);  // the lobby does not echo a user's own line
        }
    }
    disconnect();
    say("logged off");
    return 0;
}
