// Round trips of a 64-byte game message against one lobby server echoing on loopback.
//   raw:     a plain TCP socket writes the framed message and blocks for the echo;
//   library: VRXSendMessage, until the echo arrives in the game-message callback.
// Both run 10,000 trips after a warm-up; the program prints p50 and p99 of each and the
// ratio of the p50s, which should be at most 20 (exit status 1 above it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <semaphore>
#include <string>
#include <vector>

#include "VRXDll/Runtime.h"
#include "VRXDll/VRXDllExports.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 1000;
constexpr int kTrips = 10000;
constexpr size_t kMessageSize = 64;
constexpr size_t kPayloadSize = kMessageSize - 12;  // header, sender, comm id
constexpr double kGoal = 20.0;

struct Percentiles {
    double p50 = 0, p99 = 0;  // microseconds
};

Percentiles percentiles(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, char* buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Plain TCP: one framed channel game message (0x89) out, its echo back.
bool rawTrips(uint16_t port, int count, std::vector<double>* micros)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    const std::string message =
        peers::wire::message(0x89, peers::wire::Writer().u32(1).u32(0).zeros(kPayloadSize).body());
    char echo[kMessageSize];
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const auto start = Clock::now();
        ok = sendAll(fd, message) && receiveAll(fd, echo, sizeof echo);
        if (micros)
            micros->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(fd);
    return ok;
}

std::binary_semaphore g_echoed{0};

void GameMessage(uint32_t, uint32_t, uint32_t, uint16_t, const uint8_t*, uint16_t, void*) { g_echoed.release(); }

// The library: send on the control channel, wait for the callback.
bool libraryTrips(int32_t serverId, int count, std::vector<double>* micros)
{
    const uint8_t payload[kPayloadSize] = {};
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (VRXSendMessage(serverId, 0, 0x80, nullptr, 0, payload, sizeof payload) != 0)
            return false;
        if (!g_echoed.try_acquire_for(std::chrono::seconds(5)))
            return false;
        if (micros)
            micros->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}

}  // namespace

int main()
{
    peers::LobbyPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "the lobby server did not start\n");
        return 2;
    }
    peer.setEchoGameMessages(true);
    VRXDllProcessAttach();
    ConnectBlock block{};
    std::strcpy(block.userName, "bench");
    block.userId = 5;
    ServerDataBlock callbacks{};
    callbacks.gameMessageCallback = &GameMessage;
    const int32_t id = VRXConnectToServer("127.0.0.1", peer.port(), &block, &callbacks, 10);
    int status = 2;
    std::vector<double> raw, library;
    raw.reserve(kTrips);
    library.reserve(kTrips);
    if (id < 0) {
        std::fprintf(stderr, "connect failed: %d\n", id);
    } else if (!rawTrips(peer.port(), kWarmUp, nullptr) || !rawTrips(peer.port(), kTrips, &raw)) {
        std::fprintf(stderr, "raw round trips failed\n");
    } else if (!libraryTrips(id, kWarmUp, nullptr) || !libraryTrips(id, kTrips, &library)) {
        std::fprintf(stderr, "library round trips failed\n");
    } else {
        const Percentiles r = percentiles(raw);
        const Percentiles l = percentiles(library);
        const double ratio = l.p50 / r.p50;
        std::printf("round trips of a %zu-byte game message on loopback, %d each\n", kMessageSize, kTrips);
        std::printf("  raw TCP   p50 %8.1f us   p99 %8.1f us\n", r.p50, r.p99);
        std::printf("  library   p50 %8.1f us   p99 %8.1f us\n", l.p50, l.p99);
        std::printf("  p50 ratio library/raw %.2f (goal: at most %.0f)\n", ratio, kGoal);
        status = ratio <= kGoal ? 0 : 1;
    }
    VRXDllProcessDetach();
    peer.stop();
    return status;
}
