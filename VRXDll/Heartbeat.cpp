/*
 * Decides a connection's heartbeat action from its silence spans, testing in order: heartbeats
 * off, recent receipt, dead peer, then the minimum gap between sends.
 */
#include "Heartbeat.h"

HeartbeatAction CheckHeartbeat(uint32_t secondsSinceReceived, uint32_t secondsSinceSent, uint32_t timeout)
{
    if (timeout == 0)
        return HeartbeatAction::None;
    const uint32_t half = timeout / 2;
    if (secondsSinceReceived < half)
        return HeartbeatAction::None;
    // With T=60, quiet for 61 seconds while a heartbeat went out 20 seconds ago (under 30) closes;
    // sent 40 seconds ago, another heartbeat goes out instead.
    if (secondsSinceReceived > timeout && secondsSinceSent < half)
        return HeartbeatAction::Close;
    if (secondsSinceSent < kHeartbeatMinimumGap)
        return HeartbeatAction::None;
    return HeartbeatAction::SendHeartbeat;
}
