/*
 * A scriptable TCP login server on loopback for tests, with helpers that build framed messages and
 * two sockets that make a connect fail or stall. The constructor binds and listens, and an accept
 * thread starts one serving thread per connection. Each serving thread reads a 4-byte big-endian
 * header (id, total length) and a body, records the request, and then acts as the per-id script or
 * the responder decides. All shared state sits under m_lock, and m_changed wakes the waits on
 * requests, holds, release, idleness and stop. stop() sets m_stopping, joins the accept thread,
 * then joins the serving threads, then closes the listener.
 */
#include "tests/peers/sockets/LoginPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace peers {

namespace {

// Poll timeout, so every loop rechecks m_stopping at least this often; a blocked thread notices
// stop() within about one slice.
constexpr int kPollSliceMs = 20;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port the kernel gave the socket, or 0 when getsockname fails.
uint16_t boundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// A socket bound to the loopback port (0: any); -1 when the port cannot be had.
int bindLoopback(uint16_t port)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    const int on = 1;
    // SO_REUSEADDR is set only for a fixed port, so a port still in TIME_WAIT from an earlier run
    // can be bound again; port 0 gets a fresh port anyway.
    if (port != 0) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Throws instead of returning -1, for callers that cannot go on without a socket.
int boundSocket()
{
    const int s = bindLoopback(0);
    if (s < 0) throw std::runtime_error("cannot bind a loopback socket");
    return s;
}

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL makes a peer's close return an error
// instead of raising SIGPIPE. A send of 0 or any other error gives false.
bool writeAll(int socket, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

// The length counts the 4-byte header plus the body. For example, id 0x10 with a 3-byte body gives
// 00 10 00 07 followed by the body. The cast keeps only the low 16 bits of a larger size.
Bytes loginMessage(uint16_t id, const Bytes& body)
{
    Bytes out;
    appendU16(out, id);
    appendU16(out, static_cast<uint16_t>(body.size() + 4));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Same frame, but the header announces claimedLength whatever the body holds, so a reader waits
// for bytes that never come or sees a length below 4.
Bytes loginMessageClaiming(uint16_t id, const Bytes& body, uint16_t claimedLength)
{
    Bytes out;
    appendU16(out, id);
    appendU16(out, claimedLength);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes joined(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

void appendU16(Bytes& out, uint16_t value)
{
    // Big-endian: 0x1234 is written as 12 34.
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void appendU32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendText(Bytes& out, const std::string& text, size_t fieldSize)
{
    // Fixed-width field: the text is cut at fieldSize or padded with zero bytes, so "ab" in a
    // field of 4 becomes 61 62 00 00.
    for (size_t i = 0; i < fieldSize; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void appendZeros(Bytes& out, size_t count) { out.insert(out.end(), count, 0); }

LoginAction LoginAction::reply(Bytes bytes)
{
    LoginAction action;
    action.chunks.push_back(std::move(bytes));
    return action;
}

// serve() sends the chunks in order and waits `pause` between each pair of chunks, not before the
// first.
LoginAction LoginAction::split(std::vector<Bytes> chunks, std::chrono::milliseconds pause)
{
    LoginAction action;
    action.chunks = std::move(chunks);
    action.pause = pause;
    return action;
}

LoginAction LoginAction::silent()
{
    LoginAction action;
    action.kind = Kind::Silent;
    return action;
}

LoginAction LoginAction::close()
{
    LoginAction action;
    action.kind = Kind::Close;
    return action;
}

// Only the first `count` bytes are written before the close; a count past the size writes
// everything.
LoginAction LoginAction::closeAfter(Bytes bytes, size_t count)
{
    LoginAction action;
    action.kind = Kind::CloseAfter;
    action.chunks.push_back(std::move(bytes));
    action.closeAfterBytes = count;
    return action;
}

// serve() keeps this reply until release() or stop().
LoginAction LoginAction::held(Bytes bytes)
{
    LoginAction action = reply(std::move(bytes));
    action.kind = Kind::Held;
    return action;
}

// Port 0 throws through boundSocket, while a fixed port that cannot be had fails quietly. On
// failure m_listener is -1, m_stopping is true and no thread runs, so stop() returns at once.
LoginPeer::LoginPeer(uint16_t port)
{
    m_listener = port == 0 ? boundSocket() : bindLoopback(port);
    if (m_listener < 0 || ::listen(m_listener, 64) != 0) {
        if (m_listener >= 0) ::close(m_listener);
        m_listener = -1;
        m_stopping = true;
        return;
    }
    m_port = boundPort(m_listener);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoginPeer::~LoginPeer() { stop(); }

void LoginPeer::on(uint16_t requestId, LoginAction action)
{
    std::lock_guard guard(m_lock);
    // Replaces any earlier action for the id. Every later request with that id, on any connection,
    // reads it.
    m_script[requestId] = std::move(action);
}

void LoginPeer::respondWith(Responder responder)
{
    std::lock_guard guard(m_lock);
    // When set, the responder overrides the script: its empty answer means no reply, even for a
    // scripted id.
    m_responder = std::move(responder);
}

void LoginPeer::closeUnread(bool on)
{
    std::lock_guard guard(m_lock);
    // serve() reads this once at the start of its thread. When it is on, the socket is closed
    // without anything being read.
    m_closeUnread = on;
}

std::vector<LoginRequest> LoginPeer::requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

int LoginPeer::connections() const
{
    std::lock_guard guard(m_lock);
    return m_accepted;
}

bool LoginPeer::waitForRequests(size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] { return m_requests.size() >= count; });
}

int LoginPeer::heldReplies() const
{
    std::lock_guard guard(m_lock);
    return m_held;
}

bool LoginPeer::waitForHeld(int count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] { return m_held >= count; });
}

void LoginPeer::release()
{
    {
        std::lock_guard guard(m_lock);
        // Nothing here resets m_released, so every Held reply after this one is also sent at once.
        m_released = true;
    }
    m_changed.notify_all();
}

bool LoginPeer::waitForIdle(std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    // m_active rises in acceptLoop before the serving thread starts and falls only after the
    // socket is closed.
    return m_changed.wait_for(guard, bound, [&] { return m_active == 0; });
}

void LoginPeer::stop()
{
    {
        std::lock_guard guard(m_lock);
        // Returns at once after a failed constructor or a second stop().
        if (m_stopping && m_listener < 0) return;
        m_stopping = true;
    }
    m_changed.notify_all();
    // The accept thread is joined first, so no serving thread is added to m_threads after the swap
    // below.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_lock);
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads) thread.join();
    if (m_listener >= 0) ::close(m_listener);
    m_listener = -1;
}

void LoginPeer::acceptLoop()
{
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping) return;
        }
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
        int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard guard(m_lock);
        // Connection numbers start at 1.
        const int connection = ++m_accepted;
        ++m_active;
        m_threads.emplace_back([this, socket, connection] { serve(socket, connection); });
    }
}

bool LoginPeer::pauseFor(std::chrono::milliseconds pause)
{
    std::unique_lock guard(m_lock);
    // False when stop() came during the pause, which cuts the reply short.
    return !m_changed.wait_for(guard, pause, [&] { return m_stopping; });
}

// Collects partial reads. Returns false on stop, on the peer's close (recv returning 0) or on an
// error.
bool LoginPeer::readExactly(int socket, uint8_t* out, size_t size)
{
    while (size > 0) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping) return false;
        }
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
        ssize_t got = ::recv(socket, out, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void LoginPeer::serve(int socket, int connection)
{
    bool closeUnread;
    {
        std::lock_guard guard(m_lock);
        closeUnread = m_closeUnread;
    }
    while (!closeUnread) {
        uint8_t header[4];
        if (!readExactly(socket, header, 4)) break;
        LoginRequest request;
        request.connection = connection;
        request.id = static_cast<uint16_t>(header[0] << 8 | header[1]);
        request.length = static_cast<uint16_t>(header[2] << 8 | header[3]);
        // A length below 4 leaves the body empty, and the next bytes are read as the next header.
        if (request.length >= 4) {
            request.body.resize(request.length - 4u);
            if (!readExactly(socket, request.body.data(), request.body.size())) break;
        }
        LoginAction action;
        bool scripted;
        Responder responder;
        {
            std::lock_guard guard(m_lock);
            // The request is recorded before an action is chosen, so waitForRequests sees it even
            // when no reply follows.
            m_requests.push_back(request);
            responder = m_responder;
            auto found = m_script.find(request.id);
            scripted = found != m_script.end();
            if (scripted) action = found->second;
        }
        m_changed.notify_all();
        // The responder is copied under the lock and called outside it, so it can call this peer's
        // locked methods without deadlock.
        if (responder) {
            std::optional<LoginAction> decided = responder(request);
            scripted = decided.has_value();
            if (scripted) action = std::move(*decided);
        }
        // Neither the script nor the responder gave an action: nothing is sent, and the next
        // request is read.
        if (!scripted) continue;

        bool keepOpen = true;
        // The reply counts in m_held for waitForHeld while it waits. On stop the connection closes
        // without the reply.
        if (action.kind == LoginAction::Kind::Held) {
            std::unique_lock guard(m_lock);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(guard, [&] { return m_released || m_stopping; });
            --m_held;
            keepOpen = !m_stopping;
        }
        switch (action.kind) {
        case LoginAction::Kind::Held:
        case LoginAction::Kind::Reply:
            // A failed write, or a stop during a pause, ends the connection.
            for (size_t i = 0; i < action.chunks.size() && keepOpen; ++i) {
                if (i > 0 && action.pause.count() > 0 && !pauseFor(action.pause)) keepOpen = false;
                if (keepOpen) keepOpen = writeAll(socket, action.chunks[i].data(), action.chunks[i].size());
            }
            break;
        // Keeps the connection open without reading until stop().
        case LoginAction::Kind::Silent:
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [&] { return m_stopping; });
            }
            keepOpen = false;
            break;
        case LoginAction::Kind::Close:
            keepOpen = false;
            break;
        case LoginAction::Kind::CloseAfter: {
            Bytes all = joined(action.chunks);
            // The write result is ignored, because the connection closes either way.
            writeAll(socket, all.data(), std::min(all.size(), action.closeAfterBytes));
            keepOpen = false;
            break;
        }
        }
        if (!keepOpen) break;
    }
    ::close(socket);
    {
        std::lock_guard guard(m_lock);
        --m_active;
    }
    m_changed.notify_all();
}

// The socket is bound but never listens, so a connect to m_port is refused while this socket keeps
// the port from being taken.
RefusedPort::RefusedPort()
{
    m_socket = boundSocket();
    m_port = boundPort(m_socket);
}

RefusedPort::~RefusedPort()
{
    if (m_socket >= 0) ::close(m_socket);
}

PendingListener::PendingListener()
{
    m_listener = boundSocket();
    // Backlog 0, then nonblocking connects that are never accepted.
    if (::listen(m_listener, 0) != 0) return;
    m_port = boundPort(m_listener);
    // Connect until one connect does not complete: from then on the queue is full.
    for (int i = 0; i < 8 && !m_ready; ++i) {
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler < 0) break;
        m_fillers.push_back(filler);
        sockaddr_in address = loopback(m_port);
        if (::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) break;
        pollfd waiting{filler, POLLOUT, 0};
        // A connect still pending after 200 ms marks the queue full. After 8 tries, or when a
        // socket or connect fails, m_ready stays false.
        if (::poll(&waiting, 1, 200) == 0) m_ready = true;
    }
}

PendingListener::~PendingListener()
{
    for (int filler : m_fillers) ::close(filler);
    if (m_listener >= 0) ::close(m_listener);
}

}  // namespace peers
