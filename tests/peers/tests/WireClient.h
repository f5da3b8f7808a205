// A plain TCP client of the peers' tests: sends bytes, reads bytes, text up to a piece
// of it, or whole framed messages (opcode, total length, body) within a bound.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>

namespace peers::test {

class WireClient {
public:
    struct Message {
        uint16_t opcode = 0;
        std::string body;
    };

    explicit WireClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~WireClient() { close(); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool send(const std::string& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until `count` bytes are there or `bound` passes.
    std::string read(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        fill(count, bound);
        std::string taken = m_read.substr(0, std::min(count, m_read.size()));
        m_read.erase(0, taken.size());
        return taken;
    }
    // Reads until `until` appears in the text not taken yet (since the start or the last
    // forget()), the peer closes, or the bound passes; returns all of that text.
    std::string readUntil(const std::string& until, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        fillWhile([&] { return m_read.find(until) == std::string::npos; }, bound);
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
    // The next whole message, nothing when none came within the bound.
    std::optional<Message> next(std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        if (!fill(4, bound))
            return std::nullopt;
        const auto byte = [this](std::size_t i) { return static_cast<uint8_t>(m_read[i]); };
        const std::size_t length = static_cast<std::size_t>(byte(2) << 8 | byte(3));
        if (length < 4 || !fill(length, bound))
            return std::nullopt;
        Message message{static_cast<uint16_t>(byte(0) << 8 | byte(1)), m_read.substr(4, length - 4)};
        m_read.erase(0, length);
        return message;
    }
    // The next message of `opcode`, skipping others; nothing when none came in time.
    std::optional<Message> nextOf(uint16_t opcode, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            std::optional<Message> message = next(std::max(left, std::chrono::milliseconds(1)));
            if (!message)
                return std::nullopt;
            if (message->opcode == opcode)
                return message;
        }
        return std::nullopt;
    }
    // True when the peer closed the connection within the bound (what was sent before is
    // dropped).
    bool closedByPeer(std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            char buffer[4096];
            if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
        return false;
    }
    bool connected = false;

private:
    bool fill(std::size_t count, std::chrono::milliseconds bound)
    {
        fillWhile([&] { return m_read.size() < count; }, bound);
        return m_read.size() >= count;
    }
    // Reads while `wanting` holds, until the peer closes or the bound passes.
    void fillWhile(const std::function<bool()>& wanting, std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_fd >= 0 && wanting() && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_read.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int m_fd = -1;
    std::string m_read;
};

}  // namespace peers::test
