// lobbychat: loads the lobby client library as a game does, logs in to a lobby server,
// shows its channels, the users coming and going and the chat, and sends every line typed
// to everybody logged in, or, once in a room of a room server, to the room. "/help" lists
// the commands (kCommands below): rooms, slots, ready, the game's start, kick and private
// chat. Users are named by name wherever the lines seen so far told it. It logs off and
// ends at the end of its input.
//
//   lobbychat [--library PATH] [--command-text TEXT] [--script] HOST PORT NAME
//
// --command-text gives the game's command text for a started game ($4 the game server's
// address, $3 its port, $5 this user's name, $7 the room, $2 the players ready).
// --script prints one event per line, its fields separated by tabs ("chat", "room",
// "user", "ready", "status", "game", "start", "result", "help", ...), for programs that
// drive it; user ids stay ids there, with the name after them where one is known.
//
// The library finds the system library through the registry store (key
// HKEY_LOCAL_MACHINE\SOFTWARE\Orrenbrook\Vexmoor\DLL, value "VRXDLL"); scripts/run
// lobbychat NAME sets up a store of its own and starts the demo lobby beside it. The
// library's log is VRXClient_Log.txt in the current folder.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "VRXClient2/include/VRXClint.h"
#include "platform/LibraryLoader.h"

namespace {

std::mutex g_output;
bool g_script = false;
std::string g_commandText;
// Set by the library's threads, acted on by the main loop.
std::atomic<bool> g_forcedOutOfRoom{false};
std::mutex g_usersLock;
std::map<std::string, uint32_t> g_roomUsers;  // guarded by g_usersLock
std::map<uint32_t, std::string> g_names;      // every user id a line named; guarded by g_usersLock

// The commands, as /help lists them.
struct Command {
    const char* usage;
    const char* what;
};
const Command kCommands[] = {
    {"/room NAME [:PASSWORD]", "connect to the room server of the lobby channel NAME"},
    {"/join ROOM [:PASSWORD]", "enter a room of the room server"},
    {"/create ROOM [:PASSWORD]", "create a room and enter it"},
    {"/leave", "leave the room (back to the room server's LOBBY)"},
    {"/lobby", "go back to the room server's LOBBY"},
    {"/users", "list the room's users again"},
    {"/slot N", "take slot N of the room"},
    {"/free", "give your slot back"},
    {"/ready [0|1]", "mark yourself ready (or not)"},
    {"/start", "start the game server and the game (when enough players are ready)"},
    {"/kick NAME", "put a user off the room server"},
    {"/tell NAME[,NAME...] TEXT", "chat privately to one or several users of the room"},
    {"/help", "this list"},
    {"any other line", "chat to the room you are in, else to everybody in the lobby"},
    {"end of input (Ctrl-D)", "log off and leave"},
};

void say(const std::string& line)
{
    std::lock_guard guard(g_output);
    std::cout << line << std::endl;
}

// One event: readable, or in script mode its kind and fields separated by tabs.
void event(const std::string& readable, std::initializer_list<std::string> fields)
{
    if (!g_script) {
        say(readable);
        return;
    }
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    say(line);
}

std::string text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

void learnName(uint32_t userId, const std::string& name)
{
    if (userId == 0 || name.empty() || name.front() == '*')
        return;  // "*Player N*": the library did not know the name either
    std::lock_guard guard(g_usersLock);
    g_names[userId] = name;
}

// The name a line gave for the user, empty when none did.
std::string knownName(uint32_t userId)
{
    std::lock_guard guard(g_usersLock);
    const auto found = g_names.find(userId);
    return found == g_names.end() ? std::string() : found->second;
}

// The user's name, or "user ID" while no line named the user.
std::string nameOf(uint32_t userId)
{
    const std::string name = knownName(userId);
    return name.empty() ? "user " + std::to_string(userId) : name;
}

// The library names a user it cannot find "*Player ID*"; a name seen earlier stands in.
std::string shownName(const std::string& name, uint32_t userId)
{
    if (name.rfind("*Player ", 0) == 0) {
        const std::string known = knownName(userId);
        if (!known.empty())
            return known;
    }
    return name;
}

// Chat of levels 2 and above came to this user alone or to a list of users: a /tell.
constexpr int32_t kPrivateLevel = 2;

void chatLine(void*, const char* channel, const char* user, uint32_t userId, const char* text, int32_t level)
{
    learnName(userId, user ? user : "");
    const std::string name = shownName(user ? user : "", userId);
    std::string line;
    if (channel && *channel)
        line += std::string("[") + channel + "] ";
    line += name + (level >= kPrivateLevel ? " (private): " : ": ") + (text ? text : "");
    event(line, {"chat", channel ? channel : "", name, text ? text : "", std::to_string(level)});
}

void lobbyChannel(void*, const ChannelRecord* record, int32_t change)
{
    const std::string name = text(record->entry.name, sizeof record->entry.name);
    switch (change) {
    case VRXC_ADD_ITEM:
        event("channel: " + name, {"channel", "add", name});
        break;
    case VRXC_REMOVE_ITEM:
        event("channel closed: " + name, {"channel", "remove", name});
        break;
    default:
        event("channel changed: " + name + " (" + std::to_string(record->entry.userCount) + " users)",
              {"channel", "update", name});
        break;
    }
}

void roomChannel(void*, const ChannelRecord* record, int32_t change)
{
    static const char* const kChanges[] = {"add", "remove", "update", "created"};
    const std::string name = text(record->entry.name, sizeof record->entry.name);
    const char* kind = change >= 0 && change <= 3 ? kChanges[change] : "other";
    // The slot list travels with the record; it is the library's, read during the call.
    std::string slots, namedSlots;
    for (const SlotInfo* node = SlotListHead(record->entry.reserved316); node; node = node->next) {
        slots += (slots.empty() ? "" : ",") + std::to_string(node->userId) + ":" + std::to_string(node->slot);
        namedSlots +=
            (namedSlots.empty() ? "" : ", ") + nameOf(node->userId) + " in slot " + std::to_string(node->slot);
    }
    std::string readable = std::string("room ") + kind + ": " + name;
    if (!namedSlots.empty())
        readable += " (" + namedSlots + ")";
    event(readable, {"room", kind, name, slots, std::to_string(record->entry.masterUserId)});
}

void roomUser(void*, const UserNotice* notice, int32_t change)
{
    std::string name = text(notice->userName, sizeof notice->userName);
    if (change == VRXC_REMOVE_ITEM) {
        if (name.empty())
            name = knownName(notice->userId);  // a removal may bring the id alone
        std::lock_guard guard(g_usersLock);
        for (auto user = g_roomUsers.begin(); user != g_roomUsers.end();)
            user = user->second == notice->userId ? g_roomUsers.erase(user) : std::next(user);
    } else {
        learnName(notice->userId, name);
        std::lock_guard guard(g_usersLock);
        g_roomUsers[name] = notice->userId;
    }
    const char* kind = change == VRXC_ADD_ITEM ? "add" : change == VRXC_REMOVE_ITEM ? "remove" : "update";
    event(std::string("user ") + kind + ": " + (name.empty() ? nameOf(notice->userId) : name),
          {"user", kind, name, std::to_string(notice->userId)});
}

void ready(void*, uint32_t userId, uint32_t flags)
{
    event("ready: " + nameOf(userId) + ((flags & 0x200) ? " ready" : " not ready") +
              ((flags & 0x100) ? " (master)" : ""),
          {"ready", std::to_string(userId), std::to_string(flags), knownName(userId)});
}

void connection(void*, int32_t first, int32_t second)
{
    if (first == 2)
        g_forcedOutOfRoom = true;
    const char* readable = first == 0   ? "*** logged out by the server"
                           : first == 2 ? "*** put out of the room"
                                        : "*** the server went away";
    event(readable, {"status", std::to_string(first), std::to_string(second)});
}

void gameRunning(void*, uint32_t userId, int32_t running)
{
    event(running ? "*** the game starts" : "*** the game ended",
          {"game", std::to_string(userId), std::to_string(running)});
}

void commandText(void*, uint32_t, char* buffer, uint32_t* size)
{
    std::snprintf(buffer, *size, "%s", g_commandText.c_str());
}

// The room's game starts. This side starts it when the record names the game server; a
// player who did not ask for the game server has none in the record: the host starts the
// game there.
void startGame(void*, StartGameRecord record)
{
    const std::string room = text(record.roomName, sizeof record.roomName);
    const std::string address = text(record.gameServerAddress, sizeof record.gameServerAddress);
    const std::string me = text(record.userName, sizeof record.userName);
    const int32_t readyCount = std::max<int32_t>(0, static_cast<int32_t>(record.readyPlayers));
    const std::string players =
        std::to_string(readyCount) + (readyCount == 1 ? " player ready" : " players ready");
    const std::string readable =
        address.empty() || record.gameServerPort == 0
            ? "*** the host starts the game in " + room + " (" + players + ")"
            : "*** start the game in " + room + " as " + me + ": game server " + address + ":" +
                  std::to_string(record.gameServerPort) + " (" + players + ")";
    event(readable, {"start", room, address, std::to_string(record.gameServerPort), std::to_string(readyCount), me});
}

template <typename Signature>
Signature* bind(platform::ModuleHandle library, const char* name)
{
    auto* function = reinterpret_cast<Signature*>(platform::GetProcAddress(library, name));
    if (!function)
        std::fprintf(stderr, "the library lacks %s\n", name);
    return function;
}

// The library's exports this program uses.
struct Library {
    decltype(RegisterChatCallbacks)* registerChat;
    decltype(RegisterListCallbacks)* registerList;
    decltype(RegisterStatusCallbacks)* registerStatus;
    decltype(SetVerboseMode)* setVerbose;
    decltype(ConnectToLobbyServer)* connect;
    decltype(DisconnectFromLobbyServer)* disconnect;
    decltype(SendChatToAllUsersLoggedIn)* sendChat;
    decltype(GetErrorString)* errorString;
    decltype(ConnectToRoomServer)* connectRoom;
    decltype(DisconnectFromRoomServer)* disconnectRoom;
    decltype(ChangeToRoom)* join;
    decltype(ChangeToCreatedRoom)* create;
    decltype(LeaveRoom)* leave;
    decltype(ConnectToRoomLobby)* roomLobby;
    decltype(UpdateRoomUserList)* users;
    decltype(RoomRequestSlot)* slot;
    decltype(RoomFreeSlot)* freeSlot;
    decltype(RoomReadyPlayer)* readyUp;
    decltype(StartGameServer)* start;
    decltype(KickUserOutOfRoom)* kick;
    decltype(SendChatToRoom)* roomChat;
    decltype(SendChatToUserInRoom)* tellOne;
    decltype(SendChatToUsersInRoom)* tellSome;
    decltype(GetCurrentRoomName)* currentRoom;

    bool bindAll(platform::ModuleHandle module)
    {
        bool ok = true;
        const auto take = [&](auto& slot, const char* name) {
            slot = bind<std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>>(module, name);
            ok = ok && slot;
        };
        take(registerChat, "RegisterChatCallbacks");
        take(registerList, "RegisterListCallbacks");
        take(registerStatus, "RegisterStatusCallbacks");
        take(setVerbose, "SetVerboseMode");
        take(connect, "ConnectToLobbyServer");
        take(disconnect, "DisconnectFromLobbyServer");
        take(sendChat, "SendChatToAllUsersLoggedIn");
        take(errorString, "GetErrorString");
        take(connectRoom, "ConnectToRoomServer");
        take(disconnectRoom, "DisconnectFromRoomServer");
        take(join, "ChangeToRoom");
        take(create, "ChangeToCreatedRoom");
        take(leave, "LeaveRoom");
        take(roomLobby, "ConnectToRoomLobby");
        take(users, "UpdateRoomUserList");
        take(slot, "RoomRequestSlot");
        take(freeSlot, "RoomFreeSlot");
        take(readyUp, "RoomReadyPlayer");
        take(start, "StartGameServer");
        take(kick, "KickUserOutOfRoom");
        take(roomChat, "SendChatToRoom");
        take(tellOne, "SendChatToUserInRoom");
        take(tellSome, "SendChatToUsersInRoom");
        take(currentRoom, "GetCurrentRoomName");
        return ok;
    }
    std::string describe(int32_t status) const
    {
        char buffer[256] = {};
        errorString(status, buffer, sizeof buffer - 1);
        return buffer;
    }
};

bool inRoom(const Library& library)
{
    const char* room = library.currentRoom();
    return room && *room && std::strcmp(room, "NONE") != 0;
}

// The id of a user by name (a room user first, then any user a line named), or of a number
// given as such; 0 when unknown.
uint32_t userIdOf(const std::string& name)
{
    {
        std::lock_guard guard(g_usersLock);
        if (const auto found = g_roomUsers.find(name); found != g_roomUsers.end())
            return found->second;
        for (const auto& [id, known] : g_names)
            if (known == name)
                return id;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(name.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<uint32_t>(number) : 0;
}

void help()
{
    std::size_t width = 0;
    for (const Command& command : kCommands)
        width = std::max(width, std::strlen(command.usage));
    if (!g_script)
        say("commands:");
    for (const Command& command : kCommands) {
        std::string usage = command.usage;
        usage.resize(width, ' ');
        event("  " + usage + "  " + command.what, {"help", command.usage, command.what});
    }
}

// The command names, for telling a mistyped one.
bool isCommand(const std::string& verb)
{
    for (const Command& command : kCommands)
        if (verb == std::string(command.usage).substr(0, std::string(command.usage).find(' ')))
            return true;
    return false;
}

// Runs one command line; the library's result.
int32_t command(const Library& library, const std::string& line, const std::string& me)
{
    std::istringstream words(line);
    std::string verb, first, second;
    words >> verb >> first;
    std::getline(words >> std::ws, second);
    // Names may hold blanks: everything after the command up to " :" is the name, the
    // rest the password.
    std::string name = line.substr(verb.size());
    std::string password;
    if (const std::size_t colon = name.rfind(" :"); colon != std::string::npos) {
        password = name.substr(colon + 2);
        name.erase(colon);
    }
    name.erase(0, std::min(name.size(), name.find_first_not_of(' ')));
    if (verb == "/room")
        return library.connectRoom(name.c_str(), password.c_str());
    if (verb == "/join")
        return library.join(name.c_str(), password.c_str());
    if (verb == "/create") {
        RoomDescription room{};
        std::snprintf(room.roomName, sizeof room.roomName, "%s", name.c_str());
        std::snprintf(room.password, sizeof room.password, "%s", password.c_str());
        std::snprintf(reinterpret_cast<char*>(room.channelData), sizeof room.channelData, "2|0|0|0|8|0:%s",
                      me.c_str());
        return library.create(&room);
    }
    if (verb == "/leave")
        return library.leave();
    if (verb == "/lobby")
        return library.roomLobby();
    if (verb == "/users")
        return library.users();
    if (verb == "/slot")
        return library.slot(std::atoi(first.c_str()), 0);
    if (verb == "/free")
        return library.freeSlot();
    if (verb == "/ready")
        return library.readyUp(first.empty() ? 1 : std::atoi(first.c_str()));
    if (verb == "/start")
        return library.start(1);
    if (verb == "/kick")
        return library.kick(userIdOf(first));
    if (verb == "/tell") {
        std::vector<uint32_t> ids;
        std::istringstream names(first);
        for (std::string name; std::getline(names, name, ',');)
            ids.push_back(userIdOf(name));
        const uint32_t size = static_cast<uint32_t>(second.size() + 1);
        int32_t sent;
        if (ids.size() == 1) {
            sent = library.tellOne(ids[0], second.c_str(), size);
        } else {
            ids.push_back(0);
            sent = library.tellSome(ids.data(), second.c_str(), size);
        }
        if (sent == 0 && !g_script)
            say("to " + first + " (private): " + second);  // the server does not echo it
        return sent;
    }
    return VRX_PARAMETER_1_INVALID;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string libraryPath = VRXCLINT_LIBRARY_PATH;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--library") == 0 && first + 1 < argc)
            libraryPath = argv[++first];
        else if (std::strcmp(argv[first], "--command-text") == 0 && first + 1 < argc)
            g_commandText = argv[++first];
        else if (std::strcmp(argv[first], "--script") == 0)
            g_script = true;
        else
            break;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: %s [--library PATH] [--command-text TEXT] [--script] HOST PORT NAME\n",
                     argv[0]);
        return 2;
    }
    const char* host = argv[first];
    const uint32_t port = static_cast<uint32_t>(std::strtoul(argv[first + 1], nullptr, 10));
    const std::string name = argv[first + 2];

    const platform::ModuleHandle module = platform::LoadLibrary(libraryPath);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", libraryPath.c_str());
        return 1;
    }
    Library library{};
    if (!library.bindAll(module))
        return 1;

    library.registerChat(&chatLine, nullptr, nullptr);
    library.registerList(&roomUser, nullptr, &roomChannel, &lobbyChannel, nullptr);
    library.registerStatus(&ready, &connection, &gameRunning, &commandText, &startGame, nullptr, nullptr, nullptr);
    library.setVerbose(0);  // the lobby's notices (users coming and going) are of level 0

    event("connecting to " + std::string(host) + ":" + std::to_string(port) + " as " + name, {"connecting", name});
    // The user id asked for; the server answers with the one it gives this user.
    const uint32_t userId = 1000 + static_cast<uint32_t>(::getpid() % 100000);
    const int32_t result = library.connect(name.c_str(), userId, host, port, nullptr, 0);
    if (result != 0) {
        std::fprintf(stderr, "cannot log in: %s\n", library.describe(result).c_str());
        return 1;
    }
    event("logged in; type a line to chat, /help for the commands, end the input to leave", {"logged-in", name});

    std::string pending;
    bool open = true;
    while (open) {
        // Put out of a room: back to the room server's LOBBY, on this thread (the library
        // cannot wait for it on its own delivery thread).
        if (g_forcedOutOfRoom.exchange(false)) {
            const int32_t back = library.roomLobby();
            event("*** back in the LOBBY: " + library.describe(back), {"result", "/lobby", std::to_string(back)});
        }
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 50) <= 0)
            continue;
        char buffer[1024];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            if (pending.empty())
                break;
            pending.push_back('\n');
        } else {
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty())
                continue;
            if (line[0] == '/') {
                const std::string verb = line.substr(0, line.find(' '));
                if (verb == "/help" || verb == "/?") {
                    help();
                    continue;
                }
                if (!isCommand(verb)) {
                    event("*** no command " + verb + "; /help lists the commands",
                          {"result", verb, std::to_string(VRX_PARAMETER_1_INVALID)});
                    continue;
                }
                const int32_t done = command(library, line, name);
                event(line + ": " + library.describe(done), {"result", verb, std::to_string(done)});
                continue;
            }
            const uint32_t size = static_cast<uint32_t>(line.size() + 1);
            const int32_t sent = inRoom(library) ? library.roomChat(line.c_str(), size)
                                                 : library.sendChat(line.c_str(), size);
            if (sent != 0)
                event("*** not sent: " + library.describe(sent), {"result", "chat", std::to_string(sent)});
            else if (!g_script)
                say(name + ": " + line);  // the server does not echo a user's own line
        }
    }
    library.disconnectRoom();
    library.disconnect();
    event("logged off", {"logged-off", name});
    return 0;
}
