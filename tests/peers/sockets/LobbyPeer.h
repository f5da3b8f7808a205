// A scriptable lobby/room server on 127.0.0.1 (port chosen by the system) for tests of
// the system library: it reads framed messages on every connection with its own
// byte-level code (PeerWire), answers LOGIN / ATTACH as told, grants, denies or ignores
// OPEN_COMM_CHANNEL, answers HEARTBEAT or not, echoes game messages when asked, and lets
// the test push any bytes (events, split or merged messages, hostile lengths) and close a
// connection. It records every message it receives, with bounded waits.
// Its UDP endpoints stand on 127.0.0.1, 127.0.0.2 and 127.0.0.3 at one port, each
// echoing, echoing after its own delay or silent. Beside it a room server (RoomPeer) can
// run on a port of its own, which the lobby names in its answer to GET_SERVER_INFO.
// No Qt, so threaded tests under ThreadSanitizer can use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/sockets/LoopbackListener.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

namespace peers {

class RoomPeer;

class LobbyPeer {
public:
    enum class LoginAnswer {
        Accept,             // 0x120 to LOGIN, 0x308 to ATTACH, with the user record
        VersionsDifferent,  // 0x21E with a 32-byte version text
        DupUser,            // 0x20A
        ServerFull,         // 0x20B
        OtherOpcode,        // 0x207
        ShortVersions,      // 0x21E with a body too short for its layout
        Silent,             // no answer, connection held open
        Close,              // orderly close instead of an answer
        HostileLength,      // a header announcing `hostileLength` bytes, then silence
    };
    enum class ChannelAnswer {
        Grant,             // 0x214 (comm id, port)
        ConditionalGrant,  // 0x215 (comm id, port)
        Deny,              // 0x213
        Ignore,            // no answer
    };
    struct Received {
        uint16_t opcode = 0;
        uint16_t length = 0;
        std::string body;
    };

    LobbyPeer();
    ~LobbyPeer();
    LobbyPeer(const LobbyPeer&) = delete;
    LobbyPeer& operator=(const LobbyPeer&) = delete;

    // Listens on a free port, or on `port` (demo servers).
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_listener.port(); }

    // replyUserId 0: the reply carries the user id the client sent.
    void setLoginAnswer(LoginAnswer answer, uint32_t replyUserId = 0, uint16_t hostileLength = 0);
    void setAnswerHeartbeats(bool on);
    void setServerVersion(const std::string& version);
    // How OPEN_COMM_CHANNEL (0x106) is answered. Granted comm id 0: the one asked for, or
    // a new one (100, 101, ...) when 0 was asked for. Granted port 0: for a UDP channel
    // (protocol 44 or 55) the port of the UDP endpoints, else the port asked for.
    void setChannelAnswer(ChannelAnswer answer, uint32_t grantedCommId = 0, uint32_t grantedPort = 0);
    // Sends every game message (opcode below 0x9B) back as it came.
    void setEchoGameMessages(bool on);
    // When the client closes its side of a connection, the server closes its own (on by
    // default); off, it keeps its side open until stop().
    void setCloseWhenClientCloses(bool on);
    // A slow server: after each message it has handled, the connection's reader pauses
    // this long before it reads on.
    void setReadPause(std::chrono::microseconds pause);
    // Called on the connection's own thread for every message read from it, after the
    // peer's own answer (if any): a test or a demo server answers what the peer does not
    // (channel lists, chat relays). A header whose length is below 4 reaches it too
    // (length tells), and what was read after it on that connection is dropped. Set
    // before clients connect.
    using MessageHook = std::function<void(std::size_t connection, const Received& message)>;
    void setMessageHook(MessageHook hook);

    // UDP endpoints on 127.0.0.1 up to 127.0.0.<count> (1 to 3) at one port; each echoes
    // until told otherwise (udp(i).setMode). Stopped by stop().
    bool startUdp(std::size_t count = 3);
    uint16_t udpPort() const { return m_udpPort; }
    // The endpoint on 127.0.0.<index + 1>.
    UdpEchoPeer& udp(std::size_t index) { return *m_udp.at(index); }

    std::size_t connectionCount() const;
    bool waitForConnections(std::size_t count, std::chrono::milliseconds bound) const;
    std::vector<Received> received(std::size_t connection) const;
    // Waits until `count` messages of `opcode` arrived on the connection.
    bool waitForMessages(std::size_t connection, uint16_t opcode, std::size_t count,
                         std::chrono::milliseconds bound) const;
    std::size_t countOf(std::size_t connection, uint16_t opcode) const;

    // Plays of a server built on this one (the room server): called on the connection's
    // thread for every message after it was recorded; true means the message was answered
    // there and the answers above are skipped. Set before start().
    using CommandHandler = std::function<bool(std::size_t connection, const Received& message)>;
    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }
    // Called on the connection's thread when the client closed its connection.
    void setClosedHandler(std::function<void(std::size_t connection)> handler) { m_closedHandler = std::move(handler); }
    // The answer to LOGIN / ATTACH as set by setLoginAnswer, for a command handler.
    void answerLogin(std::size_t connection, const Received& request);

    // The room server beside this lobby, on a port of its own; GET_SERVER_INFO (0x10C)
    // on the lobby is answered with SERVER_INFO (0x20D) naming it once it runs (silent
    // with setServerInfoAnswer(false)).
    bool startRoomServer();
    RoomPeer& room();
    uint16_t roomPort() const;
    void setServerInfoAnswer(bool on);

    // Sends bytes as they are on the connection; false when it is gone.
    bool sendRaw(std::size_t connection, const std::string& bytes);
    // Orderly close (FIN) of the connection.
    void closeConnection(std::size_t connection);
    // While held, nothing more is read from the connection (the client's sends back up
    // until its socket takes no more); a read already waiting for data when the hold
    // begins still takes what comes first. Released, reading goes on where it stopped.
    void holdReading(std::size_t connection, bool hold);
    bool clientClosed(std::size_t connection) const;
    bool waitForClientClosed(std::size_t connection, std::chrono::milliseconds bound) const;
    // The bytes after the last whole message when the connection ended: the start of a
    // message cut by the close (empty when it ended between messages). Set when
    // clientClosed() becomes true.
    std::string trailingBytes(std::size_t connection) const;

private:
    struct Connection;
    void accepted(int client);  // on the listener's thread
    void serve(std::shared_ptr<Connection> connection);
    void answerLogin(Connection& connection, const Received& request);
    void answerChannelOpen(Connection& connection, const Received& request);
    void answerServerInfo(Connection& connection);
    void sendOn(Connection& connection, const std::string& bytes);

    LoopbackListener m_listener;
    std::vector<std::thread> m_threads;  // accept thread only, joined in stop()

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;                                  // guarded by m_lock
    LoginAnswer m_loginAnswer = LoginAnswer::Accept;          // guarded by m_lock
    uint32_t m_replyUserId = 0;                               // guarded by m_lock
    uint16_t m_hostileLength = 0;                             // guarded by m_lock
    bool m_answerHeartbeats = true;                           // guarded by m_lock
    std::string m_serverVersion = "4.2.0.0";                  // guarded by m_lock
    std::vector<std::shared_ptr<Connection>> m_connections;   // guarded by m_lock
    ChannelAnswer m_channelAnswer = ChannelAnswer::Grant;     // guarded by m_lock
    uint32_t m_grantedCommId = 0;                             // guarded by m_lock
    uint32_t m_grantedPort = 0;                               // guarded by m_lock
    uint32_t m_nextCommId = 100;                              // guarded by m_lock
    bool m_echoGameMessages = false;                          // guarded by m_lock
    bool m_closeWhenClientCloses = true;                      // guarded by m_lock
    std::chrono::microseconds m_readPause{0};                 // guarded by m_lock
    bool m_answerServerInfo = true;                           // guarded by m_lock
    CommandHandler m_commandHandler;                          // set before start()
    std::function<void(std::size_t)> m_closedHandler;         // set before start()
    std::unique_ptr<RoomPeer> m_room;                         // guarded by m_lock
    uint16_t m_roomPort = 0;                                  // guarded by m_lock
    MessageHook m_messageHook;                                // guarded by m_lock

    std::vector<std::unique_ptr<UdpEchoPeer>> m_udp;  // set up before use by the test thread
    uint16_t m_udpPort = 0;
};

}  // namespace peers
