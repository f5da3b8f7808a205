// lobby-demo-server: a lobby server on 127.0.0.1 for trying the lobby client on one
// machine. It lists a few channels, relays every chat line to the other users, and has
// scripted users who come, chat and go. Its channel "AX Race Server" leads to a room
// server beside it (on a port of its own, which the lobby names), with the room "Coast
// Race" where the scripted racer Vela waits, ready to play.
//
//   lobby-demo-server [--port N] [--quiet]      (default 8888, the lobby client's port)
//
// Stops on SIGINT or SIGTERM. Every client's chat line is printed as it arrives.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/peers/sockets/RoomPeer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

struct ScriptedUser {
    uint32_t id;
    std::string name;
    std::vector<std::string> lines;
};

const std::vector<ScriptedUser> kScriptedUsers = {
    {9001, "Mara", {"evening all", "anyone up for a race on the coast track?", "see you on the grid"}},
    {9002, "Tobin", {"hi", "my car still pulls to the left", "off to tune it, later"}},
    {9003, "Ilse", {"hello lobby", "new lap record tonight!", "gg"}},
};

const std::vector<peers::lobby::Channel> kChannels = {
    {"CTRL", 0, 33, "", 0, ""},
    {"LOBBY", 1, 33, "", 0, ""},
    {"Coast Circuit", 2, 33, "", 3, "2|0|0|0|8|0:coast"},
    {"Night Sprint", 3, 33, "", 1, "2|0|0|0|8|0:night"},
    {"Practice", 4, 33, "", 0, "2|0|0|0|8|0:practice"},
    {"AX Race Server", 5, 33, "", 0, "2|0|0|0|8|0:rooms"},
};

const std::vector<std::string> kRacerLines = {"anyone joining?", "take a slot and get ready, I am", "gl hf"};

class DemoLobby {
public:
    explicit DemoLobby(bool quiet) : m_quiet(quiet)
    {
        m_peer.setMessageHook([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
            onMessage(connection, message);
        });
    }

    bool start(uint16_t port)
    {
        if (!m_peer.start(port) || !m_peer.startRoomServer())
            return false;
        m_peer.room().addRoom("Coast Race", "2|0|0|0|8|0:coast");
        m_racer = m_peer.room().injectPlayer("Vela", "Coast Race");
        m_peer.room().injectReady(m_racer, true);
        return true;
    }
    uint16_t roomPort() const { return m_peer.roomPort(); }
    uint16_t port() const { return m_peer.port(); }

    // One step of the script: a scripted user comes, says a line, or goes; clients that
    // closed are announced as gone.
    void step(std::size_t tick)
    {
        announceClosedClients();
        if (tick % 5 == 4)
            m_peer.room().injectChat(m_racer, kRacerLines[(tick / 5) % kRacerLines.size()]);
        const ScriptedUser& user = kScriptedUsers[tick % kScriptedUsers.size()];
        const std::size_t phase = (tick / kScriptedUsers.size()) % (user.lines.size() + 2);
        std::lock_guard guard(m_lock);
        if (phase == 0) {
            m_present[user.id] = user.name;
            broadcast(peers::lobby::userJoined(user.id, user.name), SIZE_MAX);
        } else if (phase <= user.lines.size()) {
            if (m_present.count(user.id))
                broadcast(peers::lobby::channelChat(user.id, 0, user.lines[phase - 1]), SIZE_MAX);
        } else {
            m_present.erase(user.id);
            broadcast(peers::lobby::userLeft(user.id), SIZE_MAX);
        }
    }

private:
    struct Client {
        uint32_t id = 0;
        std::string name;
        bool gone = false;
    };

    void onMessage(std::size_t connection, const peers::LobbyPeer::Received& message)
    {
        std::lock_guard guard(m_lock);
        if (message.opcode == 0x100) {
            const peers::wire::Login login = peers::wire::readLogin(message.body);
            if (!login.ok)
                return;
            m_clients[connection] = Client{login.userId, login.userName, false};
            // The newcomer learns who is here; the others learn of the newcomer.
            for (const auto& [id, name] : m_present)
                m_peer.sendRaw(connection, peers::lobby::userJoined(id, name));
            for (const auto& [other, client] : m_clients)
                if (other != connection && !client.gone)
                    m_peer.sendRaw(connection, peers::lobby::userJoined(client.id, client.name));
            broadcast(peers::lobby::userJoined(login.userId, login.userName), connection);
            if (!m_quiet)
                std::printf("%s logged in\n", login.userName.c_str());
        } else if (message.opcode == 0x302) {
            m_peer.sendRaw(connection, peers::lobby::riffList(kChannels));
        } else if (message.opcode == 0x89 || message.opcode == 0x8A) {
            const auto chat = peers::lobby::readChat(message.opcode, message.body);
            if (!chat.ok)
                return;
            const Client& from = m_clients[connection];
            if (!m_quiet)
                std::printf("%s: %s\n", from.name.c_str(), chat.text.c_str());
            broadcast(peers::lobby::channelChat(from.id, 0, chat.text), connection);
        } else if (message.opcode == 0x93 || message.opcode == 0x94) {
            const auto chat = peers::lobby::readChat(message.opcode, message.body);
            if (!chat.ok)
                return;
            const Client& from = m_clients[connection];
            for (const auto& [other, client] : m_clients)
                if (client.id == chat.targetUserId && !client.gone)
                    m_peer.sendRaw(other, peers::lobby::oneUserChat(from.id, 0, client.id, chat.text));
        }
        std::fflush(stdout);
    }

    // Called with m_lock held.
    void broadcast(const std::string& bytes, std::size_t except)
    {
        for (const auto& [connection, client] : m_clients)
            if (connection != except && !client.gone)
                m_peer.sendRaw(connection, bytes);
    }

    void announceClosedClients()
    {
        std::lock_guard guard(m_lock);
        for (auto& [connection, client] : m_clients) {
            if (client.gone || !m_peer.clientClosed(connection))
                continue;
            client.gone = true;
            broadcast(peers::lobby::userLeft(client.id), connection);
            if (!m_quiet)
                std::printf("%s left\n", client.name.c_str());
        }
    }

    bool m_quiet;
    peers::LobbyPeer m_peer;
    uint32_t m_racer = 0;
    std::mutex m_lock;
    std::map<std::size_t, Client> m_clients;     // guarded by m_lock
    std::map<uint32_t, std::string> m_present;  // scripted users present, guarded by m_lock
};

}  // namespace

int main(int argc, char** argv)
{
    uint16_t port = 8888;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--quiet]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    DemoLobby lobby(quiet);
    if (!lobby.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("demo lobby on 127.0.0.1:%u, its room server on 127.0.0.1:%u\n", lobby.port(), lobby.roomPort());
    std::fflush(stdout);
    for (std::size_t tick = 0; !g_stop; ++tick) {
        lobby.step(tick);
        for (int i = 0; i < 30 && !g_stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
