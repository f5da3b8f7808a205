/*
 * Answers lobby clients and runs the scripted lobby users, without touching sockets. `received`
 * checks that a message can be read, passes it to `answer`, and logs and drops it if it cannot be
 * read or if answering throws. `answer` and `step` change `m_clients` and `m_present` under
 * `m_lock` and build a list of sends, which they return to the caller. `toAll` fans one message
 * out to every logged-in connection that is still open. Lines for standard output are printed only
 * after the lock is released.
 */
#include "tests/peers/demo/LobbyDemo.h"

#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/PeerWire.h"

#include <cstdio>
#include <exception>

namespace peers {

namespace {

constexpr const char* kServer = "lobby-demo-server";

struct ScriptedUser {
    uint32_t id;
    std::string name;
    std::vector<std::string> lines;
};

// `step` cycles through these users by tick. Each user joins, says its lines in order, then
// leaves, and starts over.
const std::vector<ScriptedUser> kScriptedUsers = {
    {9001, "Mara", {"evening all", "anyone up for a race on the coast track?", "see you on the grid"}},
    {9002, "Tobin", {"hi", "my car still pulls to the left", "off to tune it, later"}},
    {9003, "Ilse", {"hello lobby", "new lap record tonight!", "gg"}},
};

const std::vector<lobby::Channel> kChannels = {
    {"CTRL", 0, 33, "", 0, ""},
    {"LOBBY", 1, 33, "", 0, ""},
    {"Coast Circuit", 2, 33, "", 3, "2|0|0|0|8|0:coast"},
    {"Night Sprint", 3, 33, "", 1, "2|0|0|0|8|0:night"},
    {"Practice", 4, 33, "", 0, "2|0|0|0|8|0:practice"},
    {"AX Race Server", 5, 33, "", 0, "2|0|0|0|8|0:rooms"},
};

constexpr uint16_t kLogin = 0x100;
constexpr uint16_t kGetChannels = 0x302;

bool isChannelChat(uint16_t opcode) { return opcode == 0x89 || opcode == 0x8A; }
bool isOneUserChat(uint16_t opcode) { return opcode == 0x93 || opcode == 0x94; }

// Why the demo cannot read a message; empty when it can.
std::string unreadable(const LobbyPeer::Received& message)
{
    // The length counts the 4-byte header, so a length below 4 cannot be real.
    if (message.length < 4)
        return "its length " + std::to_string(message.length) + " is shorter than its header";
    // Only login and chat bodies are parsed here; a message with any other opcode passes on its
    // header alone.
    if (message.opcode == kLogin && !wire::readLogin(message.body).ok)
        return "its login body is too short";
    if ((isChannelChat(message.opcode) || isOneUserChat(message.opcode)) &&
        !lobby::readChat(message.opcode, message.body).ok)
        return "its chat body is too short";
    return {};
}

}  // namespace

LobbyDemo::LobbyDemo(bool quiet, DemoComplaint complain) : m_quiet(quiet), m_complain(std::move(complain)) {}

bool LobbyDemo::readable(const LobbyPeer::Received& message)
{
    return unreadable(message).empty();
}

std::vector<LobbyDemo::Send> LobbyDemo::received(std::size_t connection, const LobbyPeer::Received& message)
{
    std::string why;
    // The try covers `answer` too, so an exception thrown while answering is logged like an
    // unreadable message rather than escaping.
    try {
        why = unreadable(message);
        if (why.empty())
            return answer(connection, message);
    } catch (const std::exception& error) {
        why = error.what();
    }
    char what[64];
    std::snprintf(what, sizeof what, "message 0x%04X of connection %zu", static_cast<unsigned>(message.opcode),
                  connection);
    // The header is rebuilt in front of the body so that the log shows the message as it came over
    // the wire.
    complainCannotRead(m_complain, kServer, what, why, wire::header(message.opcode, message.length) + message.body);
    return {};
}

std::vector<LobbyDemo::Send> LobbyDemo::answer(std::size_t connection, const LobbyPeer::Received& message)
{
    std::vector<Send> out;
    std::string shown;  // a line for standard output
    {
        const std::lock_guard guard(m_lock);
        if (message.opcode == kLogin) {
            const wire::Login login = wire::readLogin(message.body);
            // A second login on the same connection replaces the entry and clears `gone`.
            m_clients[connection] = Client{login.userId, login.userName, false};
            // The newcomer learns who is here; the others learn of the newcomer.
            for (const auto& [id, name] : m_present)
                out.push_back({connection, lobby::userJoined(id, name)});
            // The newcomer is told of scripted users first, then of every other live client; its
            // own entry is skipped.
            for (const auto& [other, client] : m_clients)
                if (other != connection && !client.gone)
                    out.push_back({connection, lobby::userJoined(client.id, client.name)});
            toAll(lobby::userJoined(login.userId, login.userName), connection, out);
            shown = login.userName + " logged in";
        } else if (message.opcode == kGetChannels) {
            out.push_back({connection, lobby::riffList(kChannels)});
        } else if (isChannelChat(message.opcode) || isOneUserChat(message.opcode)) {
            const auto from = m_clients.find(connection);
            // Chat from a connection that never logged in, or whose client has gone, is dropped
            // without a log line.
            if (from == m_clients.end() || from->second.gone)
                return {};  // chat before a login has no sender to name
            const lobby::ChatSent chat = lobby::readChat(message.opcode, message.body);
            if (isChannelChat(message.opcode)) {
                // The sender is passed as the exception, so it does not get its own line back.
                toAll(lobby::channelChat(from->second.id, 0, chat.text), connection, out);
                shown = from->second.name + ": " + chat.text;
            } else {
                // The line goes to every live connection whose user id matches the target, so a
                // duplicate id receives it more than once. No match means nothing is sent, and
                // one-user chat is never printed.
                for (const auto& [other, client] : m_clients)
                    if (client.id == chat.targetUserId && !client.gone)
                        out.push_back({other, lobby::oneUserChat(from->second.id, 0, client.id, chat.text)});
            }
        }
    }
    if (!m_quiet && !shown.empty()) {
        std::printf("%s\n", shown.c_str());
        std::fflush(stdout);
    }
    return out;
}

std::vector<LobbyDemo::Send> LobbyDemo::step(std::size_t tick,
                                             const std::function<bool(std::size_t connection)>& closed)
{
    std::vector<Send> out;
    std::vector<std::string> left;
    {
        const std::lock_guard guard(m_lock);
        // Closed clients are only marked `gone`, never erased, so `answer` and `toAll` must keep
        // skipping them.
        for (auto& [connection, client] : m_clients) {
            if (client.gone || !closed(connection))
                continue;
            client.gone = true;
            toAll(lobby::userLeft(client.id), connection, out);
            left.push_back(client.name);
        }
        const ScriptedUser& user = kScriptedUsers[tick % kScriptedUsers.size()];
        // With 3 users of 3 lines each, a cycle has 5 phases. Tick 0 makes Mara join, tick 3 gives
        // Mara's first line, tick 12 (phase 4) makes her leave, and tick 15 brings her back.
        const std::size_t phase = (tick / kScriptedUsers.size()) % (user.lines.size() + 2);
        if (phase == 0) {
            m_present[user.id] = user.name;
            // `SIZE_MAX` matches no connection, so every live client is told.
            toAll(lobby::userJoined(user.id, user.name), SIZE_MAX, out);
        } else if (phase <= user.lines.size()) {
            // The chat is sent only if the user is in `m_present`, which the join phase before it
            // sets.
            if (m_present.count(user.id))
                toAll(lobby::channelChat(user.id, 0, user.lines[phase - 1]), SIZE_MAX, out);
        } else {
            m_present.erase(user.id);
            toAll(lobby::userLeft(user.id), SIZE_MAX, out);
        }
    }
    if (!m_quiet) {
        for (const std::string& name : left)
            std::printf("%s left\n", name.c_str());
        std::fflush(stdout);
    }
    return out;
}

// Caller must hold `m_lock`, because this reads `m_clients`.
void LobbyDemo::toAll(const std::string& bytes, std::size_t except, std::vector<Send>& out) const
{
    for (const auto& [connection, client] : m_clients)
        if (connection != except && !client.gone)
            out.push_back({connection, bytes});
}

}  // namespace peers
