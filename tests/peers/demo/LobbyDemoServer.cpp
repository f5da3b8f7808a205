// lobby-demo-server: a lobby server on 127.0.0.1 for trying the lobby client on one
// machine. It lists a few channels, relays every chat line to the other users, and has
// scripted users who come, chat and go. Its channel "AX Race Server" leads to a room
// server beside it (on a port of its own, which the lobby names), with the room "Coast
// Race" where the scripted racer Vela waits, ready to play.
//
//   lobby-demo-server [--port N] [--quiet]      (default 8888, the lobby client's port)
//
// Stops on SIGINT or SIGTERM. Every client's chat line is printed as it arrives.
// A message it cannot read is logged on standard error ("cannot read ...") and dropped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/demo/LobbyDemo.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/RoomPeer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const std::vector<std::string> kRacerLines = {"anyone joining?", "take a slot and get ready, I am", "gl hf"};

class DemoLobby {
public:
    explicit DemoLobby(bool quiet) : m_demo(quiet)
    {
        // A message the demo cannot read gets no answer from the lobby either.
        m_peer.setCommandHandler([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
            if (peers::LobbyDemo::readable(message))
                return false;
            send(m_demo.received(connection, message));
            return true;
        });
        m_peer.setMessageHook([this](std::size_t connection, const peers::LobbyPeer::Received& message) {
            send(m_demo.received(connection, message));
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

    // One step of the script; the racer in the room speaks now and then.
    void step(std::size_t tick)
    {
        if (tick % 5 == 4)
            m_peer.room().injectChat(m_racer, kRacerLines[(tick / 5) % kRacerLines.size()]);
        send(m_demo.step(tick, [this](std::size_t connection) { return m_peer.clientClosed(connection); }));
    }

private:
    void send(const std::vector<peers::LobbyDemo::Send>& out)
    {
        for (const peers::LobbyDemo::Send& each : out)
            m_peer.sendRaw(each.connection, each.bytes);
    }

    peers::LobbyDemo m_demo;
    peers::LobbyPeer m_peer;
    uint32_t m_racer = 0;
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
