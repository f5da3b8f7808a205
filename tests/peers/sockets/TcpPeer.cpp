/*
 * Runs a scripted loopback TCP server. The listener hands each accepted socket to accepted(),
 * which records a shared Connection and starts a thread that plays a copy of the current script
 * through serve(). serve() writes, waits and closes as each step says, then keeps recording the
 * client's bytes through readAvailable() until the client closes or the peer stops. One mutex
 * guards the stopping flag, the script, the connection list and each connection's record and
 * flags, and one condition variable wakes every waiter after any change. stop() sets the flag
 * first so serving threads leave their loops, then joins them before closing descriptors.
 */
#include "tests/peers/sockets/TcpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace peers {

namespace {
// Upper bound on one Expect step, so a client that never sends enough cannot stall the script;
// each round reads for at most 50 ms before the bound is checked again.
constexpr int kExpectBoundMs = 10'000;
}

// Shared by its serving thread and the query methods. fd becomes -1 once a Reset step or stop()
// has closed it. clientClosed is set on end of stream, a read error or a reset.
struct TcpPeer::Connection {
    int fd = -1;
    std::string received;    // guarded by the peer's lock
    bool clientClosed = false;
    bool scriptDone = false;
};

TcpStep TcpStep::send(std::string bytes)
{
    TcpStep step;
    step.kind = Kind::Send;
    step.bytes = std::move(bytes);
    return step;
}

TcpStep TcpStep::trickle(std::string bytes, std::size_t chunk, int pauseMs)
{
    TcpStep step;
    step.kind = Kind::Trickle;
    step.bytes = std::move(bytes);
    // A chunk of 0 would never advance the trickle loop in serve(), so it becomes 1.
    step.chunk = chunk == 0 ? 1 : chunk;
    step.pauseMs = pauseMs;
    return step;
}

TcpStep TcpStep::expect(std::size_t totalBytes)
{
    TcpStep step;
    step.kind = Kind::Expect;
    step.count = totalBytes;
    return step;
}

TcpStep TcpStep::pause(int milliseconds)
{
    TcpStep step;
    step.kind = Kind::Pause;
    step.pauseMs = milliseconds;
    return step;
}

TcpStep TcpStep::close()
{
    TcpStep step;
    step.kind = Kind::Close;
    return step;
}

TcpStep TcpStep::reset()
{
    TcpStep step;
    step.kind = Kind::Reset;
    return step;
}

TcpStep TcpStep::silent()
{
    TcpStep step;
    step.kind = Kind::Silent;
    return step;
}

TcpStep TcpStep::hold()
{
    TcpStep step;
    step.kind = Kind::Hold;
    return step;
}

TcpPeer::TcpPeer() = default;

TcpPeer::~TcpPeer() { stop(); }

bool TcpPeer::start()
{
    // A second start() on a running peer succeeds without a new listener.
    if (m_listener.listening())
        return true;
    return m_listener.start([this](int client) { accepted(client); });
}

void TcpPeer::stop()
{
    {
        std::lock_guard guard(m_lock);
        // Only the first stop() on a listening peer does the work; a repeated call, or one on a
        // peer never started, returns at once.
        if (m_stopping || !m_listener.listening())
            return;
        m_stopping = true;
    }
    // Wakes Hold steps and every bounded wait so they see m_stopping.
    m_changed.notify_all();
    m_listener.stop();
    // Threads are joined before any descriptor is closed, so no serving thread still polls or
    // writes on an fd that the loop below closes.
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    std::lock_guard guard(m_lock);
    for (auto& connection : m_connections) {
        if (connection->fd >= 0) {
            ::close(connection->fd);
            connection->fd = -1;
        }
    }
    m_listener.close();
}

void TcpPeer::setScript(std::vector<TcpStep> script)
{
    std::lock_guard guard(m_lock);
    m_script = std::move(script);
}

void TcpPeer::accepted(int client)
{
    auto connection = std::make_shared<Connection>();
    connection->fd = client;
    // The script is copied under the lock, so a later setScript() changes only connections
    // accepted after it.
    std::vector<TcpStep> script;
    {
        std::lock_guard guard(m_lock);
        m_connections.push_back(connection);
        script = m_script;
    }
    m_changed.notify_all();
    m_threads.emplace_back([this, connection, script = std::move(script)] { serve(connection, script); });
}

bool TcpPeer::readAvailable(Connection& connection, int waitMs)
{
    // Polls the client socket together with the listener's stop descriptor, so a waiting read ends
    // as soon as the peer stops.
    pollfd fds[2] = {{connection.fd, POLLIN, 0}, {m_listener.stopFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, waitMs);
    // A timeout or an interrupted poll counts as still open (true); any other poll failure returns
    // false.
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    // A wake on the stop descriptor returns false without reading, and clientClosed stays as it
    // was.
    if (fds[1].revents)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    {
        std::lock_guard guard(m_lock);
        // recv giving 0 (orderly close) or -1 (an error, a reset included) both mark the client
        // closed.
        if (n > 0)
            connection.received.append(buffer, static_cast<std::size_t>(n));
        else
            connection.clientClosed = true;
    }
    m_changed.notify_all();
    return n > 0;
}

void TcpPeer::serve(std::shared_ptr<Connection> connection, std::vector<TcpStep> script)
{
    auto stopping = [this] {
        std::lock_guard guard(m_lock);
        return m_stopping;
    };
    // Loops because send may write only part of the bytes. MSG_NOSIGNAL makes a write to a closed
    // client fail with an error instead of raising SIGPIPE. A failed or zero-byte send ends the
    // script.
    auto writeAll = [&](const char* data, std::size_t size) {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(connection->fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    };
    bool open = true;
    bool ended = false;
    for (const TcpStep& step : script) {
        // Checked before each step: a failed write, a Close, Reset or Hold, or stop() ends the
        // script, and the remaining steps are skipped.
        if (!open || ended || stopping())
            break;
        switch (step.kind) {
        case TcpStep::Kind::Send:
            open = writeAll(step.bytes.data(), step.bytes.size());
            break;
        case TcpStep::Kind::Trickle:
            // Example: 5 bytes with chunk 2 go out as 2, 2 and 1 bytes, with a pause after the
            // first two writes and none after the last.
            for (std::size_t at = 0; open && at < step.bytes.size(); at += step.chunk) {
                const std::size_t size = std::min(step.chunk, step.bytes.size() - at);
                open = writeAll(step.bytes.data() + at, size);
                if (at + size < step.bytes.size())
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
            }
            break;
        case TcpStep::Kind::Expect: {
            // The count is of all bytes received on this connection, earlier steps included, so
            // expect(10) after expect(4) waits for 6 more. The step ends at the count, a client
            // close, the bound, or a read that reports the end, and never fails the script.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExpectBoundMs);
            for (;;) {
                {
                    std::lock_guard guard(m_lock);
                    if (connection->received.size() >= step.count || connection->clientClosed)
                        break;
                }
                if (std::chrono::steady_clock::now() >= until || !readAvailable(*connection, 50))
                    break;
            }
            break;
        }
        case TcpStep::Kind::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
            break;
        case TcpStep::Kind::Close:
            ::shutdown(connection->fd, SHUT_WR);
            ended = true;
            break;
        case TcpStep::Kind::Reset: {
            // Linger on with a zero timeout makes close() send RST instead of FIN. fd is set to -1
            // under the lock, so stop() does not close the descriptor a second time.
            const linger abortive{1, 0};
            ::setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            std::lock_guard guard(m_lock);
            ::close(connection->fd);
            connection->fd = -1;
            connection->clientClosed = true;
            ended = true;
            break;
        }
        case TcpStep::Kind::Silent:
            break;  // the reading below holds the connection open without answering
        case TcpStep::Kind::Hold: {
            {
                std::lock_guard guard(m_lock);
                // Hold reports the script done at once, then blocks until stop() without reading,
                // so the client's bytes stay unread in the socket.
                connection->scriptDone = true;
            }
            m_changed.notify_all();
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [this] { return m_stopping; });
            ended = true;
            break;
        }
        }
    }
    {
        std::lock_guard guard(m_lock);
        // Set again after any ending, so waitForScriptDone() also returns after Close, Reset, a
        // failed write or the last step.
        connection->scriptDone = true;
    }
    m_changed.notify_all();
    // Record what the client still sends until it closes or the peer stops. After an
    // orderly close the client's close is still awaited, so the socket lingers no
    // longer than the test.
    int fd;
    {
        // After a Reset fd is -1, and nothing more is read.
        std::lock_guard guard(m_lock);
        fd = connection->fd;
    }
    while (fd >= 0 && !stopping()) {
        // A timeout returns true and polls again; the loop is left only once the client has closed
        // or the peer is stopping.
        if (!readAvailable(*connection, 100)) {
            std::lock_guard guard(m_lock);
            if (connection->clientClosed || m_stopping)
                break;
        }
    }
}

std::size_t TcpPeer::acceptedCount() const
{
    std::lock_guard guard(m_lock);
    return m_connections.size();
}

bool TcpPeer::waitForAccepted(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    // wait_for gives the predicate's value at the end, so false means the count was not reached
    // within the bound.
    return m_changed.wait_for(guard, bound, [&] { return m_connections.size() >= count; });
}

std::string TcpPeer::received(std::size_t index) const
{
    std::lock_guard guard(m_lock);
    // index counts connections in accept order; an index not yet accepted gives an empty string.
    return index < m_connections.size() ? m_connections[index]->received : std::string();
}

bool TcpPeer::waitForReceived(std::size_t index, std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        // An index not yet accepted keeps the wait going, since accepted() notifies too.
        return index < m_connections.size() && m_connections[index]->received.size() >= count;
    });
}

bool TcpPeer::clientClosed(std::size_t index) const
{
    std::lock_guard guard(m_lock);
    return index < m_connections.size() && m_connections[index]->clientClosed;
}

bool TcpPeer::waitForClientClosed(std::size_t index, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        return index < m_connections.size() && m_connections[index]->clientClosed;
    });
}

bool TcpPeer::waitForScriptDone(std::size_t index, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        return index < m_connections.size() && m_connections[index]->scriptDone;
    });
}

}  // namespace peers
