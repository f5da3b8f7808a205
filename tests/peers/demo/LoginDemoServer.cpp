// login-demo-server: a login server on 127.0.0.1 for trying the login library on one
// machine (LoginDemo.h tells its answers).
//
//   login-demo-server [--port N]      (default 8225, the login library's default port)
//
// Stops on SIGINT or SIGTERM. Every request is printed as it arrives; one it cannot read
// is logged on standard error ("cannot read ...") and left unanswered.
#include "tests/peers/demo/LoginDemo.h"
#include "tests/peers/sockets/LoginPeer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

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

    const peers::LoginDemo demo;
    peers::LoginPeer server(port);
    if (server.port() == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    server.respondWith([&demo](const peers::LoginRequest& request) -> std::optional<peers::LoginAction> {
        std::optional<peers::Bytes> reply = demo.answer(request);
        if (!reply)
            return std::nullopt;
        return peers::LoginAction::reply(std::move(*reply));
    });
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
