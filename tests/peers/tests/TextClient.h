// A plain TCP client of the lounge peers' tests: sends bytes and reads the text that
// comes back until a piece of it appears, the peer closes, or a bound passes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace peers::test {

class TextClient {
public:
    explicit TextClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TextClient() { close(); }
    TextClient(const TextClient&) = delete;
    TextClient& operator=(const TextClient&) = delete;

    bool send(const std::string& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until `until` appears in what was read (since the start or the last
    // forget()), the peer closes, or 5 s pass; returns all of it.
    std::string readUntil(const std::string& until)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_read.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByPeer = true;
                break;
            }
            m_read.append(buffer, static_cast<std::size_t>(n));
        }
        return m_read;
    }
    // Later reads look only at what comes after now.
    void forget() { m_read.clear(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool connected = false;
    bool closedByPeer = false;

private:
    int m_fd = -1;
    std::string m_read;
};

}  // namespace peers::test
