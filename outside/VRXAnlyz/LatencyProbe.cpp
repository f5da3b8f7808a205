/*
 * Times UDP echoes of one IPv4 host by sending numbered probes one at a time from a socket made
 * for the call. probeLatency builds each 16-byte probe from the tag, a run number drawn for the
 * call and the probe's index. It sends the probe and passes it to awaitAnswer, which reads
 * datagrams until one from the same address and port equals the probe byte for byte, or the
 * deadline passes. The times of matched answers go to summarize, which sorts them into fastest,
 * median and slowest. The atomic run counter is the only state the calls share, so concurrent
 * measurements get distinct run numbers.
 */
#include "outside/VRXAnlyz/LatencyProbe.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/Socket.h"

namespace analyzer {

namespace {

// Every probe carries a tag and a number, so that a late answer to an earlier probe
// (or a stray datagram) is never taken for the answer to the current one.
constexpr uint8_t kProbeTag[4] = {'V', 'X', 'A', 'P'};
// Layout: bytes 0 to 3 the tag, 4 to 7 the run, 8 to 11 the index, and 12 to 15 left zero.
constexpr int kProbeSize = 16;

// fetch_add hands each probeLatency call its own value; it wraps after 2^32 calls.
std::atomic<uint32_t> g_nextRun{1};

// Big-endian, so the bytes on the wire do not depend on the host's byte order.
void writeBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

uint16_t clampMilliseconds(std::chrono::steady_clock::duration elapsed)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Clamped so the 16-bit field cannot wrap: 70000 ms is stored as 65535 and a negative count as
    // 0.
    return static_cast<uint16_t>(std::clamp<long long>(ms, 0, 0xFFFF));
}

// Waits for the answer to probe until the deadline; true when it came.
bool awaitAnswer(platform::SOCKET s, const uint8_t* probe, const sockaddr_in& to,
                 std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        // Splits the remaining time for select, for example 150250 us becomes 0 s and 150250 us.
        timeval wait{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
        // The set is rebuilt on every pass because select overwrites it.
        platform::SocketSet readable;
        platform::SocketSetAdd(s, &readable);
        const int ready = platform::select(0, &readable, nullptr, nullptr, &wait);
        if (ready == platform::SOCKET_ERROR)
            return false;
        if (ready == 0)
            continue;  // the deadline is checked again above
        // One byte longer than a probe, so a longer datagram reads as 17 bytes and fails the size
        // test instead of being cut down to a match.
        uint8_t answer[kProbeSize + 1];
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = platform::recvfrom(s, answer, sizeof answer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n == kProbeSize && from.sin_addr.s_addr == to.sin_addr.s_addr &&
            from.sin_port == to.sin_port && std::memcmp(answer, probe, kProbeSize) == 0)
            return true;
        // Anything else (an old answer, a refused-port error, a stranger) is dropped.
    }
}

}  // namespace

std::optional<in_addr> dottedAddress(const char* text)
{
    if (!text)
        return std::nullopt;
    in_addr address{};
    // inet_pton accepts only the four-part dotted decimal form.
    if (::inet_pton(AF_INET, text, &address) != 1)
        return std::nullopt;
    return address;
}

LatencySummary summarize(uint16_t sent, std::vector<uint16_t> times)
{
    LatencySummary summary;
    summary.sent = sent;
    summary.answered = static_cast<uint16_t>(times.size());
    if (times.empty())
        return summary;
    std::sort(times.begin(), times.end());
    summary.fastest = times.front();
    // Index (size - 1) / 2: three times give index 1, the middle one, and four times also give
    // index 1, the lower of the middle two.
    summary.median = times[(times.size() - 1) / 2];
    summary.slowest = times.back();
    return summary;
}

ProbeResult probeLatency(in_addr address, uint16_t port, int count, int waitMs,
                         LatencySummary& summary)
{
    const platform::SOCKET s = platform::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == platform::INVALID_SOCKET)
        return ProbeResult::SocketFailed;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(port);

    const uint32_t run = g_nextRun.fetch_add(1);
    std::vector<uint16_t> times;
    uint16_t sent = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t probe[kProbeSize] = {};
        std::memcpy(probe, kProbeTag, sizeof kProbeTag);
        writeBigEndian32(probe + 4, run);
        writeBigEndian32(probe + 8, static_cast<uint32_t>(i));
        const auto start = std::chrono::steady_clock::now();
        if (platform::sendto(s, probe, kProbeSize, 0, reinterpret_cast<const sockaddr*>(&to),
                             sizeof to) != kProbeSize) {
            // The socket is closed on this early return, and summary is left as the caller passed
            // it.
            platform::closesocket(s);
            return ProbeResult::SocketFailed;
        }
        ++sent;
        // The deadline runs from just before sendto, so the time spent sending counts against the
        // wait.
        if (awaitAnswer(s, probe, to, start + std::chrono::milliseconds(waitMs)))
            times.push_back(clampMilliseconds(std::chrono::steady_clock::now() - start));
    }
    platform::closesocket(s);
    // summary is written only on this path, where every probe was sent.
    summary = summarize(sent, std::move(times));
    return ProbeResult::Measured;
}

}  // namespace analyzer
