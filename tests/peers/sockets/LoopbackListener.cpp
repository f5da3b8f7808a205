/*
 * Opens the loopback listening socket that the test peers share and runs its accept thread.
 * start() creates a stop pipe, then the listener, then a thread whose acceptLoop polls both and
 * passes each accepted descriptor to the handler. stop() writes one byte to the pipe and joins the
 * thread. Nothing reads that byte, so the pipe stays readable for every connection thread that
 * polls stopFd(), and close() may release the descriptors only after those threads are done.
 */
#include "tests/peers/sockets/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peers {

// Every failing step closes the socket and returns -1. getsockname runs after bind so that a
// request for port 0 reports the port the system assigned.
int listenOnLoopback(uint16_t port, int backlog, uint16_t* boundPort, bool reuseAddress)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if ((reuseAddress && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) ||
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return -1;
    }
    if (boundPort)
        *boundPort = ntohs(address.sin_port);
    return s;
}

LoopbackListener::~LoopbackListener()
{
    stop();
    close();
}

bool LoopbackListener::start(AcceptHandler onAccept, uint16_t port)
{
    // A second start() on a running listener keeps the first handler and port and still reports
    // success.
    if (m_listen >= 0)
        return true;
    if (::pipe2(m_stop, O_CLOEXEC) != 0)
        return false;
    // SO_REUSEADDR is set only for a fixed port. On failure, close() also releases the pipe made
    // above.
    m_listen = listenOnLoopback(port, 16, &m_port, port != 0);
    if (m_listen < 0) {
        close();
        return false;
    }
    m_thread = std::thread([this, onAccept = std::move(onAccept)] { acceptLoop(onAccept); });
    return true;
}

void LoopbackListener::stop()
{
    // With no thread running there is nothing to wake, so a second stop() does nothing.
    if (!m_thread.joinable())
        return;
    const char wake = 1;
    (void)!::write(m_stop[1], &wake, 1);
    m_thread.join();
}

void LoopbackListener::close()
{
    for (int* fd : {&m_listen, &m_stop[0], &m_stop[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void LoopbackListener::acceptLoop(const AcceptHandler& onAccept)
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop pipe is checked first, so a connection still waiting in the queue when stop()
        // runs is never accepted.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is dropped and polling goes on. On success the handler owns the
        // descriptor.
        if (client >= 0)
            onAccept(client);
    }
}

}  // namespace peers
