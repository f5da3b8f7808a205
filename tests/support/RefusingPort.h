// A loopback port where nothing answers, held for as long as a test needs one: the socket
// stays bound, so no other test's peer can take the port meanwhile, and never listens or
// reads. A TCP connect to the port is refused. The UDP socket is connected to itself, so it
// takes no one else's datagrams: the system answers them with "port unreachable", as it
// does on a port nobody holds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

class RefusingPort {
public:
    enum class Protocol { Tcp, Udp };

    explicit RefusingPort(Protocol protocol = Protocol::Tcp)
    {
        m_socket = ::socket(AF_INET, (protocol == Protocol::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (protocol == Protocol::Udp &&
             ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0))
            return;
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no port could be had.
    uint16_t port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

}  // namespace testsupport
