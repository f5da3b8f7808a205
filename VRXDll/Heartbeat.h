// The heartbeat rule of a connection: when to send a HEARTBEAT and when to take the peer
// for dead, from the seconds since the last message received and sent and the timeout T
// (seconds). The callers measure both spans with the replaceable clock's tick count, so
// midnight means nothing and a wrapped tick count still gives the right span.
#pragma once

#include <cstdint>

enum class HeartbeatAction { None, SendHeartbeat, Close };

// T = 0 turns heartbeats off: nothing is sent and nothing is closed. Otherwise: quiet for
// less than T/2: nothing; quiet for more than T although a heartbeat went out within
// the last T/2: close; else a heartbeat when none went out in the last 11 seconds.
HeartbeatAction CheckHeartbeat(uint32_t secondsSinceReceived, uint32_t secondsSinceSent, uint32_t timeout);

inline constexpr uint32_t kHeartbeatMinimumGap = 11;
inline constexpr uint32_t kDefaultHeartbeatTimeout = 60;

// Whole seconds from one tick count to a later one; right across a wrap of the count.
inline uint32_t SecondsBetween(uint32_t earlierTick, uint32_t laterTick)
{
    return (laterTick - earlierTick) / 1000;
}
