// A scriptable lobby/room server on 127.0.0.1 (port chosen by the system) for tests of
// the system library: it reads framed messages on every connection with its own
// byte-level code (PeerWire), answers LOGIN / ATTACH as told, grants, denies or ignores
// OPEN_COMM_CHANNEL, answers HEARTBEAT or not, echoes game messages when asked, and lets
// the test push any bytes (events, split or merged messages, hostile lengths) and close a
// connection. It records every message it receives, with bounded waits.
// Its UDP endpoints stand on 127.0.0.1, 127.0.0.2 and 127.0.0.3 at one port, each
// echoing, echoing after its own delay or silent.
// No Qt, so threaded tests under ThreadSanitizer can use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/sockets/LoopbackListener.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

namespace peers {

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

    bool start();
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

private:
    struct Connection;
    void accepted(int client);  // on the listener's thread
    void serve(std::shared_ptr<Connection> connection);
    void answerLogin(Connection& connection, const Received& request);
    void answerChannelOpen(Connection& connection, const Received& request);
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

    std::vector<std::unique_ptr<UdpEchoPeer>> m_udp;  // set up before use by the test thread
    uint16_t m_udpPort = 0;
};

}  // namespace peers
