// A UDP endpoint on 127.0.0.1 (port chosen by the system), or on another loopback
// address and a given port, that echoes each datagram to
// its sender, echoes after a short real delay, or stays silent, and records every
// datagram it receives. Plain POSIX sockets and std::thread (no Qt), for threaded tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class UdpEchoPeer {
public:
    enum class Mode { Echo, EchoAfterDelay, Silent };

    UdpEchoPeer();
    ~UdpEchoPeer();
    UdpEchoPeer(const UdpEchoPeer&) = delete;
    UdpEchoPeer& operator=(const UdpEchoPeer&) = delete;

    bool start();
    // Binds address (dotted IPv4 on loopback) at port (0: chosen by the system).
    bool start(const char* address, uint16_t port);
    void stop();
    uint16_t port() const { return m_port; }

    void setMode(Mode mode, std::chrono::milliseconds delay = std::chrono::milliseconds(20));

    // Sends one datagram to the endpoint heard from last; false when none was heard yet
    // or the send failed.
    bool sendToLastSender(const std::string& bytes);

    std::vector<std::string> datagrams() const;
    bool waitForDatagrams(std::size_t count, std::chrono::milliseconds bound) const;

private:
    void run();

    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Mode m_mode = Mode::Echo;                        // guarded by m_lock
    std::chrono::milliseconds m_delay{20};           // guarded by m_lock
    std::vector<std::string> m_datagrams;            // guarded by m_lock
    sockaddr_in m_lastSender{};                      // guarded by m_lock
    bool m_heardFrom = false;                        // guarded by m_lock
};

}  // namespace peers
