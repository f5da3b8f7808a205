/*
 * Runs a loopback UDP echo endpoint. start() binds the socket, creates a wake pipe and starts
 * run() on its own thread. run() polls both, records each datagram and its sender under the lock,
 * then, by the current mode, echoes it at once, echoes it after the set delay, or stays silent.
 * stop() writes one byte to the pipe so the blocked poll returns, joins the thread, and then
 * closes the descriptors.
 */
#include "tests/peers/sockets/UdpEchoPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peers {

UdpEchoPeer::UdpEchoPeer() = default;

UdpEchoPeer::~UdpEchoPeer() { stop(); }

bool UdpEchoPeer::start() { return start("127.0.0.1", 0); }

bool UdpEchoPeer::start(const char* bindAddress, uint16_t port)
{
    // A running peer is not bound again; the second start returns true and keeps its first address
    // and port.
    if (m_socket >= 0)
        return true;
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress, &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    socklen_t length = sizeof address;
    // getsockname reads back the port the system chose when port is 0.
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
    return true;
}

void UdpEchoPeer::stop()
{
    // A peer never started, or already stopped, has nothing to undo.
    if (m_socket < 0)
        return;
    const char wake = 1;
    (void)!::write(m_wake[1], &wake, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_socket);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_socket = -1;
}

void UdpEchoPeer::setMode(Mode mode, std::chrono::milliseconds delay)
{
    std::lock_guard guard(m_lock);
    m_mode = mode;
    m_delay = delay;
}

void UdpEchoPeer::run()
{
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        // 65536 bytes is more than any IPv4 UDP payload, so a datagram is never cut short.
        char buffer[65536];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A failed receive is skipped, and nothing is recorded for it.
        if (n < 0)
            continue;
        Mode mode;
        std::chrono::milliseconds delay;
        {
            // Mode and delay are read under the same lock as the record, so setMode() applies from
            // the next datagram on.
            std::lock_guard guard(m_lock);
            m_datagrams.emplace_back(buffer, static_cast<std::size_t>(n));
            m_lastSender = from;
            m_heardFrom = true;
            mode = m_mode;
            delay = m_delay;
        }
        m_changed.notify_all();
        if (mode == Mode::Silent)
            continue;
        // The sleep runs on the receiving thread, so datagrams arriving meanwhile wait in the
        // socket and are recorded only after this echo.
        if (mode == Mode::EchoAfterDelay)
            std::this_thread::sleep_for(delay);
        (void)::sendto(m_socket, buffer, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

bool UdpEchoPeer::sendToLastSender(const std::string& bytes)
{
    sockaddr_in to{};
    {
        std::lock_guard guard(m_lock);
        if (!m_heardFrom || m_socket < 0)
            return false;
        to = m_lastSender;
    }
    // True only when the whole datagram went out in one send.
    return ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

std::vector<std::string> UdpEchoPeer::datagrams() const
{
    std::lock_guard guard(m_lock);
    return m_datagrams;
}

bool UdpEchoPeer::waitForDatagrams(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] { return m_datagrams.size() >= count; });
}

}  // namespace peers
