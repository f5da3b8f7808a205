/*
 * A scriptable lobby server for tests. Each accepted connection gets its own thread in serve().
 * That thread splits the byte stream into messages by their 4-byte headers, records each one, and
 * answers logins, channel opens, server-info requests, echoed game messages and heartbeats as the
 * setters last told it. The setters, the records and the waits all share m_lock, and m_changed
 * wakes the waits whenever a connection arrives, a message is recorded or a client closes.
 * Connections are addressed by their index, their place in accept order.
 */
#include "tests/peers/sockets/LobbyPeer.h"

#include "tests/peers/sockets/RoomPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peers {

struct LobbyPeer::Connection {
    // Closed and set to -1 by stop(); until then it stays open, even after closeConnection shuts
    // its write side.
    int fd = -1;
    std::size_t index = 0;
    // Serialises the sends on one socket, so a reply from the serving thread and a sendRaw from
    // the test never interleave their bytes.
    std::mutex sendLock;
    std::vector<Received> received;  // guarded by the peer's lock
    std::string trailing;            // guarded by the peer's lock
    bool clientClosed = false;       // guarded by the peer's lock
    bool readingHeld = false;        // guarded by the peer's lock
};

LobbyPeer::LobbyPeer() = default;

LobbyPeer::~LobbyPeer()
{
    // Stopped before the room server is dropped, so no serving thread can still reach it.
    stop();
    m_room.reset();
}

bool LobbyPeer::start(uint16_t port)
{
    // A second start is a no-op reporting success, whatever port it was given.
    if (m_listener.listening())
        return true;
    return m_listener.start([this](int client) { accepted(client); }, port);
}

void LobbyPeer::stop()
{
    {
        std::lock_guard guard(m_lock);
        // A repeated or concurrent stop, or one on a peer that never listened, returns here.
        if (m_stopping || !m_listener.listening())
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    // Stopping the listener signals its stop descriptor, which each serving thread polls beside
    // its socket; that is what lets the joins below return.
    m_listener.stop();
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    RoomPeer* server;
    {
        std::lock_guard guard(m_lock);
        for (auto& connection : m_connections) {
            if (connection->fd >= 0)
                ::close(connection->fd);
            connection->fd = -1;
        }
        // The sockets are closed only after every serving thread has ended, so no thread reads a
        // descriptor that has been closed under it.
        m_listener.close();
        for (auto& endpoint : m_udp)
            endpoint->stop();
        server = m_room.get();
    }
    // The room server is stopped after m_lock is released.
    if (server)
        server->stop();
}

bool LobbyPeer::startRoomServer()
{
    // room() creates the room server on first use; its port is recorded so answerServerInfo can
    // announce it.
    RoomPeer& server = room();
    if (!server.start())
        return false;
    std::lock_guard guard(m_lock);
    m_roomPort = server.port();
    return true;
}

RoomPeer& LobbyPeer::room()
{
    std::lock_guard guard(m_lock);
    if (!m_room)
        m_room = std::make_unique<RoomPeer>();
    return *m_room;
}

uint16_t LobbyPeer::roomPort() const
{
    std::lock_guard guard(m_lock);
    return m_roomPort;
}

void LobbyPeer::setServerInfoAnswer(bool on)
{
    std::lock_guard guard(m_lock);
    m_answerServerInfo = on;
}

void LobbyPeer::answerServerInfo(Connection& connection)
{
    uint16_t port;
    {
        std::lock_guard guard(m_lock);
        port = m_answerServerInfo ? m_roomPort : 0;
    }
    // Port 0 means either the answer is turned off or no room server was started; then the request
    // gets no reply.
    if (port != 0)
        sendOn(connection, wire::message(0x20D, wire::serverInfoRecord("Room Server", 0, "127.0.0.1", port)));
}

bool LobbyPeer::startUdp(std::size_t count)
{
    if (count < 1 || count > 3)
        return false;
    // Only the first call binds anything. A later call reports success only if it asks for the
    // same number of endpoints.
    if (!m_udp.empty())
        return m_udp.size() == count;
    static const char* const kAddresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    // The first endpoint picks the port; another program may hold it on the other
    // addresses, so try a few times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::vector<std::unique_ptr<UdpEchoPeer>> endpoints;
        uint16_t port = 0;
        bool ok = true;
        for (std::size_t i = 0; i < count && ok; ++i) {
            auto endpoint = std::make_unique<UdpEchoPeer>();
            // The first endpoint starts with port 0 and picks a port; each later endpoint must
            // bind that same port on its own address.
            ok = endpoint->start(kAddresses[i], port);
            if (ok) {
                port = endpoint->port();
                endpoints.push_back(std::move(endpoint));
            }
        }
        if (ok) {
            m_udp = std::move(endpoints);
            m_udpPort = port;
            return true;
        }
        // A partial set is released before the next attempt, so a retry starts from a fresh port.
        for (auto& endpoint : endpoints)
            endpoint->stop();
    }
    return false;
}

void LobbyPeer::setChannelAnswer(ChannelAnswer answer, uint32_t grantedCommId, uint32_t grantedPort)
{
    std::lock_guard guard(m_lock);
    m_channelAnswer = answer;
    m_grantedCommId = grantedCommId;
    m_grantedPort = grantedPort;
}

void LobbyPeer::setEchoGameMessages(bool on)
{
    std::lock_guard guard(m_lock);
    m_echoGameMessages = on;
}

void LobbyPeer::setReadPause(std::chrono::microseconds pause)
{
    std::lock_guard guard(m_lock);
    m_readPause = pause;
}

void LobbyPeer::setCloseWhenClientCloses(bool on)
{
    std::lock_guard guard(m_lock);
    m_closeWhenClientCloses = on;
}

void LobbyPeer::setMessageHook(MessageHook hook)
{
    std::lock_guard guard(m_lock);
    m_messageHook = std::move(hook);
}

void LobbyPeer::sendOn(Connection& connection, const std::string& bytes)
{
    std::lock_guard sending(connection.sendLock);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // On an error or a closed socket the rest of the message is dropped silently. MSG_NOSIGNAL
        // keeps a vanished client from raising SIGPIPE.
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

void LobbyPeer::answerChannelOpen(Connection& connection, const Received& request)
{
    const wire::ChannelOpen open = wire::readChannelOpen(request.body);
    ChannelAnswer answer;
    uint32_t commId, port;
    {
        std::lock_guard guard(m_lock);
        answer = m_channelAnswer;
        // A comm id set by the test wins, then the one the client asked for, then the next from
        // the counter. For example, with no granted id and a request for 0, the counter's value is
        // used and the counter moves on.
        commId = m_grantedCommId ? m_grantedCommId : open.commId ? open.commId : m_nextCommId++;
        const bool udp = open.protocol == 44 || open.protocol == 55;
        // Protocols 44 and 55 are pointed at the UDP echo endpoints when startUdp has run;
        // otherwise the client's own port is echoed back unless the test set one.
        port = m_grantedPort ? m_grantedPort : udp && m_udpPort ? m_udpPort : open.port;
    }
    switch (answer) {
    case ChannelAnswer::Ignore:
        return;
    case ChannelAnswer::Deny:
        sendOn(connection, wire::message(0x213));
        return;
    case ChannelAnswer::Grant:
    case ChannelAnswer::ConditionalGrant: {
        wire::Writer body;
        body.u32(commId).u32(port);
        // Grant and ConditionalGrant carry the same body and differ only in opcode (0x214 or
        // 0x215).
        sendOn(connection, wire::message(answer == ChannelAnswer::Grant ? 0x214 : 0x215, body.body()));
        return;
    }
    }
}

void LobbyPeer::setLoginAnswer(LoginAnswer answer, uint32_t replyUserId, uint16_t hostileLength)
{
    std::lock_guard guard(m_lock);
    m_loginAnswer = answer;
    m_replyUserId = replyUserId;
    m_hostileLength = hostileLength;
}

void LobbyPeer::setAnswerHeartbeats(bool on)
{
    std::lock_guard guard(m_lock);
    m_answerHeartbeats = on;
}

void LobbyPeer::setServerVersion(const std::string& version)
{
    std::lock_guard guard(m_lock);
    m_serverVersion = version;
}

void LobbyPeer::accepted(int client)
{
    auto connection = std::make_shared<Connection>();
    connection->fd = client;
    {
        std::lock_guard guard(m_lock);
        // The index is this connection's position in m_connections, and it is taken under the lock
        // together with the push. Its thread starts only afterwards, so the index is valid from
        // the first message on.
        connection->index = m_connections.size();
        m_connections.push_back(connection);
    }
    m_changed.notify_all();
    m_threads.emplace_back([this, connection] { serve(connection); });
}

void LobbyPeer::serve(std::shared_ptr<Connection> connection)
{
    std::string pending;
    for (;;) {
        bool held;
        {
            std::lock_guard guard(m_lock);
            held = connection->readingHeld;
        }
        // A held connection is not read; its hold is looked at again every few ms.
        pollfd fds[2] = {{m_listener.stopFd(), POLLIN, 0}, {connection->fd, POLLIN, 0}};
        // A held connection polls only the stop descriptor, with a 5 ms timeout, so a lifted hold
        // is seen within a few ms. Otherwise the thread waits without a timeout on both
        // descriptors.
        const int ready = ::poll(fds, held ? 1 : 2, held ? 5 : -1);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // On stop the thread returns at once, so neither clientClosed nor the closed handler is
        // set for this connection.
        if (fds[0].revents)
            return;
        if (held)
            continue;
        char buffer[8192];
        const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // The client has closed its side: a server closes its own in turn, unless
            // told to keep it open.
            bool closeToo;
            {
                std::lock_guard guard(m_lock);
                closeToo = m_closeWhenClientCloses;
            }
            if (closeToo)
                ::shutdown(connection->fd, SHUT_WR);
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // Split the stream into messages by their headers.
        while (pending.size() >= 4) {
            wire::Reader header(pending);
            Received message;
            message.opcode = header.u16();
            message.length = header.u16();
            // The length counts the 4 header bytes, so anything below 4 cannot be a message.
            if (message.length < 4) {
                // A header shorter than itself: no message boundary can be trusted after
                // it, so the rest of what was read goes. The hook hears of it.
                MessageHook hook;
                {
                    std::lock_guard guard(m_lock);
                    connection->received.push_back(message);
                    hook = m_messageHook;
                }
                pending.clear();
                if (hook)
                    hook(connection->index, message);
                // Only the inner split ends here; the outer loop goes on reading, and the next
                // bytes are parsed as if a new message started with them.
                break;
            }
            // An incomplete message stays in pending until more bytes arrive. For example, a
            // length of 10 needs 10 bytes in all and gives a body of 6.
            if (pending.size() < message.length)
                break;
            message.body = pending.substr(4, message.length - 4u);
            pending.erase(0, message.length);
            {
                std::lock_guard guard(m_lock);
                connection->received.push_back(message);
            }
            m_changed.notify_all();
            // A handler that returns true takes over this message entirely: the built-in answer,
            // the read pause and the message hook are all skipped.
            if (m_commandHandler && m_commandHandler(connection->index, message))
                continue;
            if (message.opcode == 0x100 || message.opcode == 0x301) {
                answerLogin(*connection, message);
            } else if (message.opcode == 0x106) {
                answerChannelOpen(*connection, message);
            } else if (message.opcode == 0x10C) {
                answerServerInfo(*connection);
            } else if (message.opcode < 0x9B) {
                bool echo;
                {
                    std::lock_guard guard(m_lock);
                    echo = m_echoGameMessages;
                }
                if (echo)
                    sendOn(*connection, wire::header(message.opcode, message.length) + message.body);
            } else if (message.opcode == 0x217) {
                bool answer;
                {
                    std::lock_guard guard(m_lock);
                    answer = m_answerHeartbeats;
                }
                if (answer)
                    sendOn(*connection, wire::message(0x207));
            }
            std::chrono::microseconds pause;
            {
                std::lock_guard guard(m_lock);
                pause = m_readPause;
            }
            // The pause comes after the answer and before the hook, which slows how fast the
            // stream is drained.
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
            MessageHook hook;
            std::size_t index = 0;
            {
                std::lock_guard guard(m_lock);
                hook = m_messageHook;
                // The hook is given this connection's position, looked up again under the lock; it
                // matches connection->index.
                while (index < m_connections.size() && m_connections[index] != connection)
                    ++index;
            }
            if (hook)
                hook(index, message);
        }
    }
    {
        std::lock_guard guard(m_lock);
        // A message cut by the end of the connection is kept apart from the whole ones.
        connection->trailing = pending;
        connection->clientClosed = true;
    }
    m_changed.notify_all();
    if (m_closedHandler)
        m_closedHandler(connection->index);
}

void LobbyPeer::answerLogin(std::size_t connection, const Received& request)
{
    std::shared_ptr<Connection> target;
    {
        std::lock_guard guard(m_lock);
        // An index with no connection is ignored without an answer.
        if (connection >= m_connections.size())
            return;
        target = m_connections[connection];
    }
    answerLogin(*target, request);
}

void LobbyPeer::answerLogin(Connection& connection, const Received& request)
{
    LoginAnswer answer;
    uint32_t replyUserId;
    uint16_t hostileLength;
    std::string version;
    {
        // The settings are copied under the lock, so a setter called meanwhile affects only later
        // logins.
        std::lock_guard guard(m_lock);
        answer = m_loginAnswer;
        replyUserId = m_replyUserId;
        hostileLength = m_hostileLength;
        version = m_serverVersion;
    }
    const wire::Login login = wire::readLogin(request.body);
    std::string reply;
    switch (answer) {
    case LoginAnswer::Accept: {
        // A 0x301 login is accepted with 0x308; any other login is accepted with 0x120. The record
        // echoes the client's name, machine and address, with the test's user id when that is not
        // 0.
        const uint16_t opcode = request.opcode == 0x301 ? 0x308 : 0x120;
        reply = wire::message(opcode, wire::userRecord(replyUserId ? replyUserId : login.userId, login.userName,
                                                       login.machineName, login.address));
        break;
    }
    case LoginAnswer::VersionsDifferent: {
        std::string text = version;
        // The server version is padded with zeros, or cut, to exactly 32 bytes.
        text.resize(32, '\0');
        reply = wire::message(0x21E, text);
        break;
    }
    case LoginAnswer::ShortVersions:
        // "4.2" is sent as three bytes, with no padding.
        reply = wire::message(0x21E, "4.2");
        break;
    case LoginAnswer::DupUser:
        reply = wire::message(0x20A);
        break;
    case LoginAnswer::ServerFull:
        reply = wire::message(0x20B);
        break;
    case LoginAnswer::OtherOpcode:
        reply = wire::message(0x207);
        break;
    case LoginAnswer::Silent:
        return;
    case LoginAnswer::Close:
        ::shutdown(connection.fd, SHUT_WR);
        return;
    case LoginAnswer::HostileLength:
        // A bare header claiming hostileLength bytes, with no body behind it.
        reply = wire::header(0x120, hostileLength);
        break;
    }
    sendOn(connection, reply);
}

std::size_t LobbyPeer::connectionCount() const
{
    std::lock_guard guard(m_lock);
    return m_connections.size();
}

bool LobbyPeer::waitForConnections(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    // True once at least count connections exist, false if the bound passes first.
    return m_changed.wait_for(guard, bound, [&] { return m_connections.size() >= count; });
}

std::vector<LobbyPeer::Received> LobbyPeer::received(std::size_t connection) const
{
    std::lock_guard guard(m_lock);
    // A copy of the records, taken under the lock; an unknown index gives an empty list.
    return connection < m_connections.size() ? m_connections[connection]->received : std::vector<Received>{};
}

std::size_t LobbyPeer::countOf(std::size_t connection, uint16_t opcode) const
{
    std::size_t count = 0;
    for (const auto& message : received(connection))
        if (message.opcode == opcode)
            ++count;
    return count;
}

bool LobbyPeer::waitForMessages(std::size_t connection, uint16_t opcode, std::size_t count,
                                std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        // An index with no connection yet counts as not done, so the wait can outlast the
        // connection's arrival.
        if (connection >= m_connections.size())
            return false;
        std::size_t seen = 0;
        for (const auto& message : m_connections[connection]->received)
            if (message.opcode == opcode)
                ++seen;
        return seen >= count;
    });
}

bool LobbyPeer::sendRaw(std::size_t connection, const std::string& bytes)
{
    std::shared_ptr<Connection> target;
    {
        std::lock_guard guard(m_lock);
        if (connection >= m_connections.size())
            return false;
        target = m_connections[connection];
    }
    // The same send loop as sendOn, but a failure is reported. The shared pointer keeps the
    // connection alive while the lock is not held.
    std::lock_guard sending(target->sendLock);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(target->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void LobbyPeer::closeConnection(std::size_t connection)
{
    std::shared_ptr<Connection> target;
    {
        std::lock_guard guard(m_lock);
        if (connection >= m_connections.size())
            return;
        target = m_connections[connection];
    }
    ::shutdown(target->fd, SHUT_WR);
}

void LobbyPeer::holdReading(std::size_t connection, bool hold)
{
    std::lock_guard guard(m_lock);
    // The serving thread sees the change the next time it polls, within about 5 ms when it is
    // held.
    if (connection < m_connections.size())
        m_connections[connection]->readingHeld = hold;
}

bool LobbyPeer::clientClosed(std::size_t connection) const
{
    std::lock_guard guard(m_lock);
    // Set only when the client closes or a read fails, never by stop().
    return connection < m_connections.size() && m_connections[connection]->clientClosed;
}

std::string LobbyPeer::trailingBytes(std::size_t connection) const
{
    std::lock_guard guard(m_lock);
    return connection < m_connections.size() ? m_connections[connection]->trailing : std::string{};
}

bool LobbyPeer::waitForClientClosed(std::size_t connection, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        return connection < m_connections.size() && m_connections[connection]->clientClosed;
    });
}

}  // namespace peers
