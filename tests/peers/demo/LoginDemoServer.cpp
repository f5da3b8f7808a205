// login-demo-server: a login server on 127.0.0.1 for trying the login library on one
// machine. Every login is accepted with the same demo customer record, account requests
// get it back, a game logout is acknowledged, the game version is "1.0.0.0" and bug
// reports are taken.
//
//   login-demo-server [--port N]      (default 8225, the login library's default port)
//
// Stops on SIGINT or SIGTERM. Every request is printed as it arrives.
#include "tests/peers/sockets/LoginPeer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using peers::Bytes;
using peers::LoginAction;
using peers::loginMessage;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// The demo customer record in the full form (big-endian where that form says so).
Bytes demoCustomer()
{
    Bytes body(1000, 0);
    auto put = [&](size_t offset, const std::string& text) { std::memcpy(&body[offset], text.data(), text.size()); };
    auto u32 = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) body[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    u32(0, 1001);
    put(4, "Demo");
    put(37, "Player");
    put(192, "Loopback");
    put(263, "Local");
    put(273, "player@example.invalid");
    u32(340, 1);
    put(344, "demo");
    u32(560, 1700000000);
    u32(564, 1700000000);
    return body;
}

}  // namespace

int main(int argc, char** argv)
{
    uint16_t port = 8225;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    peers::LoginPeer server(port);
    if (server.port() == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    const Bytes customer = loginMessage(0x0601, demoCustomer());
    server.on(0x0501, LoginAction::reply(customer));
    server.on(0x0506, LoginAction::reply(customer));
    server.on(0x0508, LoginAction::reply(customer));
    server.on(0x050F, LoginAction::reply(loginMessage(0x0207)));
    Bytes version(32, 0);
    std::memcpy(version.data(), "1.0.0.0", 7);
    server.on(0x021F, LoginAction::reply(loginMessage(0x021F, version)));
    server.on(0x0521, LoginAction::reply(loginMessage(0x060C)));
    std::printf("login demo server on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);

    size_t shown = 0;
    while (!g_stop) {
        server.waitForRequests(shown + 1, std::chrono::milliseconds(200));
        const auto requests = server.requests();
        for (; shown < requests.size(); ++shown)
            std::printf("connection %d: request 0x%04X, %zu body bytes\n", requests[shown].connection,
                        static_cast<unsigned>(requests[shown].id), requests[shown].body.size());
        std::fflush(stdout);
    }
    server.stop();
    return 0;
}
