// The time limits of the system library in one table, so tests can shorten them. All in
// milliseconds of the replaceable clock (platform/Clock.h).
#pragma once

#include <cstdint>

struct VRXDllTiming {
    uint32_t eventWait = 1000;          // Sender and MessageDelivery wait for their event
    uint32_t listenerSelect = 5000;     // a Listener's wait for its socket
    uint32_t connectReply = 10000;      // the server's answer to LOGIN / ATTACH
    uint32_t connectStep = 1000;        // one wait for a connect, between idle calls
    uint32_t channelReply = 20000;      // the answer to OPEN_COMM_CHANNEL
    uint32_t udpHandshakeRound = 1000;  // one of the ten waits for the UDP handshake's answer
    uint32_t logOffDrain = 1000;        // a log-off waits for its LOG_OFF to go out (one wait
                                        // for all servers when every one is logged off)
    uint32_t detachDrain = 2000;        // detach lets queued messages go out and the servers close
                                        // their ends in this time; a log-off waits this long for
                                        // the server to close its end
    uint32_t stalledSendRetry = 10;     // the Sender's wait before it tries a full socket again
    uint32_t sendGiveUp = 5000;         // a socket that takes nothing this long is given up, as
                                        // SendToSocket's five one-second waits in a row
    uint32_t threadStop = 10000;        // detach waits this long for each thread
};

// The table in use. Tests change it before the library attaches.
VRXDllTiming& Timing();
// Back to the defaults.
void ResetTiming();
