/*
 * Backs the lobby client's tests with three kinds of help: registry values that tell the binder
 * which modules to load, readers of the library's log and of a process's state, and a Game object
 * whose static slots the library calls back. Each slot gets the Game back through its context
 * pointer, appends what it was given to one vector under m_lock, and the matching accessor returns
 * a copy of that vector under the same lock. Tests read recorded calls from any thread this way
 * and empty them all with clear(). riff, riffList, user and word build the raw bytes a system
 * library would deliver.
 */
#include "ClintTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"

namespace clinttest {

namespace {

constexpr char kDLLKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";
constexpr char kSystemKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";

// An empty value deletes the named value rather than storing an empty string, so a test can take a
// module out of the binder's view.
void setOrRemove(const char* key, const std::string& name, const std::string& value)
{
    auto& registry = platform::Registry::instance();
    if (value.empty())
        registry.deleteValue(key, name);
    else
        registry.setString(key, name, value);
}

}  // namespace

void configureLibraries(const std::string& systemLibrary, const std::string& loginLibrary, const std::string& analyzer)
{
    setOrRemove(kDLLKey, "VRXDLL", systemLibrary);
    setOrRemove(kDLLKey, "LoginClient", loginLibrary);
    setOrRemove(kDLLKey, "AnalyzeAPI", analyzer);
}

void setSystemValue(const std::string& name, const std::string& value)
{
    platform::Registry::instance().setString(kSystemKey, name, value);
}

void removeSystemValue(const std::string& name) { platform::Registry::instance().deleteValue(kSystemKey, name); }

std::string logText()
{
    std::ifstream file("VRXClient_Log.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads the first line of /proc/<pid>/stat, whose state letter sits two characters after the
// closing parenthesis of the command name.
char processState(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // Searches from the end because the command name may itself contain ')'. For example, in "42
    // (a) b) Z 1" the last ')' is at index 8, so index 10 gives 'Z'. A missing or empty file gives
    // npos and so 0.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

void Game::registerAll() { registerBlocks(true, true, true, true); }

// Passes nullptr for the slots these tests never watch; each flag registers one whole block with
// this object as context.
void Game::registerBlocks(bool chat, bool list, bool status, bool find)
{
    if (chat)
        RegisterChatCallbacks(&Game::chatSlot, nullptr, this);
    if (list)
        RegisterListCallbacks(&Game::roomUserSlot, nullptr, &Game::roomChannelSlot, &Game::lobbyChannelSlot, this);
    if (status)
        RegisterStatusCallbacks(&Game::readySlot, &Game::connectionSlot, &Game::gameRunningSlot, &Game::commandTextSlot,
                                &Game::startGameSlot, nullptr, &Game::idleSlot, this);
    if (find)
        RegisterFindCallbacks(nullptr, &Game::channelFoundSlot, &Game::userFoundSlot, this);
}

std::vector<ChatLine> Game::chat() const
{
    std::lock_guard guard(m_lock);
    return m_chat;
}

std::vector<ChannelCall> Game::lobbyChannels() const
{
    std::lock_guard guard(m_lock);
    return m_lobbyChannels;
}

std::vector<std::pair<int32_t, int32_t>> Game::connection() const
{
    std::lock_guard guard(m_lock);
    return m_connection;
}

std::vector<std::pair<std::string, uint32_t>> Game::usersFound() const
{
    std::lock_guard guard(m_lock);
    return m_usersFound;
}

std::vector<std::string> Game::channelsFound() const
{
    std::lock_guard guard(m_lock);
    return m_channelsFound;
}

std::vector<UserNotice> Game::roomUsers() const
{
    std::lock_guard guard(m_lock);
    return m_roomUsers;
}

std::vector<RoomChannelCall> Game::roomChannels() const
{
    std::lock_guard guard(m_lock);
    return m_roomChannels;
}

std::vector<std::pair<uint32_t, uint32_t>> Game::ready() const
{
    std::lock_guard guard(m_lock);
    return m_ready;
}

std::vector<std::pair<uint32_t, int32_t>> Game::gameRunning() const
{
    std::lock_guard guard(m_lock);
    return m_gameRunning;
}

std::vector<StartGameRecord> Game::startGames() const
{
    std::lock_guard guard(m_lock);
    return m_startGames;
}

// Walks the list while the library is still inside the call, before taking the lock, so the nodes
// are copied as the library holds them at that moment.
void Game::roomChannelSlot(void* context, const ChannelRecord* record, int32_t change)
{
    auto* game = static_cast<Game*>(context);
    RoomChannelCall call{*record, change, {}, true};
    // The game walks the slot list during the call, from the head in the reserved word.
    const SlotInfo* last = nullptr;
    // The head comes from the reserved word of the record's entry. The walk stops after 300 nodes,
    // so a list whose links loop still ends.
    for (const SlotInfo* node = SlotListHead(record->entry.reserved316); node && call.slots.size() < 300;
         node = node->next) {
        // walksBack stays true only if every node's previous points at the node copied just before
        // it, the first one at null.
        call.walksBack = call.walksBack && node->previous == last;
        call.slots.push_back(*node);
        last = node;
    }
    std::lock_guard guard(game->m_lock);
    game->m_roomChannels.push_back(call);
}

void Game::readySlot(void* context, uint32_t userId, uint32_t flags)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_ready.emplace_back(userId, flags);
}

void Game::gameRunningSlot(void* context, uint32_t userId, int32_t running)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_gameRunning.emplace_back(userId, running);
}

// Copies at most *size bytes and adds no terminator. For example, "abc" with *size 2 writes "ab".
// When commandTextReported is negative, *size is left as the library passed it; otherwise it is
// replaced by that number.
void Game::commandTextSlot(void* context, uint32_t, char* buffer, uint32_t* size)
{
    auto* game = static_cast<Game*>(context);
    std::memcpy(buffer, game->commandText.data(), std::min<std::size_t>(game->commandText.size(), *size));
    if (game->commandTextReported >= 0)
        *size = static_cast<uint32_t>(game->commandTextReported);
}

void Game::startGameSlot(void* context, StartGameRecord record)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_startGames.push_back(record);
}

void Game::clear()
{
    std::lock_guard guard(m_lock);
    m_roomChannels.clear();
    m_ready.clear();
    m_gameRunning.clear();
    m_startGames.clear();
    m_chat.clear();
    m_lobbyChannels.clear();
    m_connection.clear();
    m_usersFound.clear();
    m_channelsFound.clear();
    m_roomUsers.clear();
}

void Game::chatSlot(void* context, const char* channel, const char* user, uint32_t userId, const char* text,
                    int32_t level)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_chat.push_back(ChatLine{channel, user, userId, text, level});
}

void Game::roomUserSlot(void* context, const UserNotice* notice, int32_t)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_roomUsers.push_back(*notice);
}

void Game::lobbyChannelSlot(void* context, const ChannelRecord* record, int32_t change)
{
    auto* game = static_cast<Game*>(context);
    {
        std::lock_guard guard(game->m_lock);
        game->m_lobbyChannels.push_back(ChannelCall{*record, change});
    }
    if (game->onLobbyChannel)
        game->onLobbyChannel(*record, change);
}

void Game::connectionSlot(void* context, int32_t first, int32_t second)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_connection.emplace_back(first, second);
}

// Counts on the atomic without the lock, so the first call passes 1 to onIdle; with no onIdle set
// the slot returns 0.
int32_t Game::idleSlot(void* context)
{
    auto* game = static_cast<Game*>(context);
    const int call = ++game->m_idleCalls;
    return game->onIdle ? game->onIdle(call) : 0;
}

void Game::channelFoundSlot(void* context, const ChannelEntry* entry, uint32_t)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_channelsFound.emplace_back(entry->name);
}

void Game::userFoundSlot(void* context, const char* name, uint32_t id)
{
    auto* game = static_cast<Game*>(context);
    std::lock_guard guard(game->m_lock);
    game->m_usersFound.emplace_back(name, id);
}

RiffRecord riff(const std::string& name, uint32_t commId, uint32_t protocol)
{
    RiffRecord record{};
    // strncpy stops at the field's size, so a name that fills the field is left without a
    // terminating zero.
    std::strncpy(record.channelName, name.c_str(), sizeof record.channelName);
    record.commId = commId;
    record.protocol = protocol;
    record.access = 1;
    return record;
}

// A countOverride of zero or more replaces the real count in the header. For example, 5 with two
// entries makes the header claim five, while only two entries follow.
std::string riffList(const std::vector<RiffRecord>& entries, uint32_t entrySize, int32_t countOverride)
{
    EntryListHeader header{entrySize, countOverride >= 0 ? static_cast<uint32_t>(countOverride)
                                                         : static_cast<uint32_t>(entries.size())};
    std::string bytes = bytesOf(header);
    for (const RiffRecord& entry : entries)
        bytes += bytesOf(entry);
    return bytes;
}

UserRecord user(uint32_t id, const std::string& name)
{
    UserRecord record{};
    record.userId = id;
    std::strncpy(record.userName, name.c_str(), sizeof record.userName);
    return record;
}

// Gives the four bytes of the value in the host's byte order, as a raw word in a record would hold
// them.
std::string word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

}  // namespace clinttest
