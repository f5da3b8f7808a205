// Measures the round-trip time to a UDP echo of a host: numbered probes sent one after
// another, each answered by the same bytes or given up after a bounded wait.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <netinet/in.h>

namespace analyzer {

struct LatencySummary {
    uint16_t sent = 0;
    uint16_t answered = 0;
    uint16_t fastest = 0;  // milliseconds
    uint16_t median = 0;
    uint16_t slowest = 0;
};

// The address of a dotted IPv4 text ("a.b.c.d", decimal parts only), or nothing for any
// other text. No name is ever looked up: the hosts come from a server.
std::optional<in_addr> dottedAddress(const char* text);

// The summary of answer times in milliseconds (the median of an even count is the lower
// of the middle two).
LatencySummary summarize(uint16_t sent, std::vector<uint16_t> times);

enum class ProbeResult { Measured, SocketFailed };

// Sends count probes to address:port and waits at most waitMs for each answer.
ProbeResult probeLatency(in_addr address, uint16_t port, int count, int waitMs,
                         LatencySummary& summary);

}  // namespace analyzer
