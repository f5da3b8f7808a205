#include "lounge/KeepAlive.h"

#include "platform/Clock.h"

namespace lounge {

KeepAlive::KeepAlive(std::function<void()> send) : m_send(std::move(send)) {}

void KeepAlive::start()
{
    m_running = true;
    m_last = platform::GetTickCount();
}

void KeepAlive::stop()
{
    m_running = false;
}

void KeepAlive::poll()
{
    if (!m_running)
        return;
    // Tick counts wrap; unsigned differences stay right across the wrap.
    const uint32_t now = platform::GetTickCount();
    const uint32_t elapsed = now - m_last;
    if (elapsed < kKeepAliveInterval)
        return;
    // Polled late by more than an interval (a suspended machine): one message, and
    // the next one interval from now, as a timer would coalesce missed ticks.
    m_last = elapsed >= 2 * kKeepAliveInterval ? now : m_last + kKeepAliveInterval;
    m_send();
}

uint32_t KeepAlive::untilDue() const
{
    if (!m_running)
        return 0;
    const uint32_t elapsed = platform::GetTickCount() - m_last;
    return elapsed >= kKeepAliveInterval ? 0 : kKeepAliveInterval - elapsed;
}

}  // namespace lounge
