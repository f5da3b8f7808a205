// lounge-demo-server: a lounge server on 127.0.0.1 for trying the lounge clients on one
// machine. With --demo it has a few scripted users who chat, answer whispers and host
// races; without it, an empty lounge (LoungeDemo.h tells the demo's behaviour).
//
//   lounge-demo-server [--demo] [--race-mode] [--port N]...
//
// --port may be given several times (default 4000 and 4001, the ports of the demo
// server list). --race-mode answers Create and Join with the race-mode messages; with
// --demo as well, the host of a created race is sent the scripted users' roster lines
// when its race window opens (Marta on 127.0.0.2, Jonas on 127.0.0.3), the race list
// follows the races, and the race reports the host sends are printed here, coded fields
// decoded, and the results told in the lounge chat in words (to their racer once it is
// back in the lounge). A message it cannot read is logged on standard error ("cannot
// read ...") and dropped. Stops on SIGINT or SIGTERM.
#include "tests/peers/demo/LoungeDemo.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    peers::LoungeDemoOptions options;
    options.scriptedUsers = false;
    std::vector<uint16_t> ports;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            options.scriptedUsers = true;
        } else if (arg == "--race-mode") {
            options.raceMode = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const long port = std::strtol(argv[++i], nullptr, 10);
            if (port < 1 || port > 65535) {
                std::fprintf(stderr, "lounge-demo-server: bad port %s\n", argv[i]);
                return 2;
            }
            ports.push_back(static_cast<uint16_t>(port));
        } else {
            std::fprintf(stderr, "usage: lounge-demo-server [--demo] [--race-mode] [--port N]...\n");
            return 2;
        }
    }
    if (ports.empty())
        ports = {4000, 4001};
    options.print = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the peers' threads start, so that only sigtimedwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<peers::LoungePeer>> lounges;
    for (uint16_t port : ports) {
        auto peer = std::make_unique<peers::LoungePeer>();
        peers::setUpLoungeDemo(*peer, options);
        if (!peer->start(port)) {
            std::fprintf(stderr, "lounge-demo-server: cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        std::printf("lounge-demo-server: listening on 127.0.0.1:%u%s\n", port, options.scriptedUsers ? " (demo)" : "");
        lounges.push_back(std::move(peer));
    }
    std::fflush(stdout);

    // Every 20 seconds a beat: the server clock, and now and then a scripted user speaks.
    unsigned beat = 0;
    for (;;) {
        timespec wait{20, 0};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM)
            break;
        ++beat;
        for (auto& peer : lounges)
            peers::loungeDemoBeat(*peer, beat, options.scriptedUsers);
    }
    for (auto& peer : lounges)
        peer->stop();
    return 0;
}
