// The listening side the TCP test peers share: a socket on 127.0.0.1 (port 0: one the
// system picks), a thread that hands each accepted connection to the peer, and a stop
// descriptor that turns readable at stop() so the peer's own connection threads can poll
// it beside their sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace peers {

// A TCP socket listening on 127.0.0.1 at `port` (0: any free port); its port goes to
// `boundPort`. -1 (nothing left open) when the port cannot be had. `reuseAddress` lets a
// fixed port be taken again right after an earlier run.
int listenOnLoopback(uint16_t port, int backlog, uint16_t* boundPort, bool reuseAddress = false);

class LoopbackListener {
public:
    using AcceptHandler = std::function<void(int fd)>;

    LoopbackListener() = default;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    // Listens on a free loopback port (or on `port`, for demo servers) and accepts on a
    // thread of its own; each accepted descriptor goes to `onAccept` on that thread, which
    // then owns it.
    bool start(AcceptHandler onAccept, uint16_t port = 0);
    bool listening() const { return m_listen >= 0; }
    uint16_t port() const { return m_port; }

    // Readable once stop() has run.
    int stopFd() const { return m_stop[0]; }

    // Ends accepting and makes stopFd() readable; returns once the accept thread is done.
    void stop();
    // Closes the sockets; after stop() and once no thread polls stopFd() any more.
    void close();

private:
    void acceptLoop(const AcceptHandler& onAccept);

    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
};

}  // namespace peers
