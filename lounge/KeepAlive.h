// The keep-alive of race mode: while the lounge is hidden, "~O~" + the login name goes
// to the lounge server every 300 s, so that the server keeps the idle connection. Time
// comes from the platform clock; the window only has to call poll() now and then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lounge {

inline constexpr uint32_t kKeepAliveInterval = 300000;  // ms

class KeepAlive {
public:
    explicit KeepAlive(std::function<void()> send);

    void start();
    void stop();
    bool running() const { return m_running; }
    // Sends when an interval has passed since the start or the last send.
    void poll();
    // Milliseconds until the next send is due (0 when due or stopped).
    uint32_t untilDue() const;

private:
    std::function<void()> m_send;
    bool m_running = false;
    uint32_t m_last = 0;
};

}  // namespace lounge
