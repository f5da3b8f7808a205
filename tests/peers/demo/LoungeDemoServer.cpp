// lounge-demo-server: a lounge server on 127.0.0.1 for trying the lounge client on one
// machine. With --demo it has a few scripted users who chat, answer whispers and host
// races; without it, an empty lounge.
//
//   lounge-demo-server [--demo] [--race-mode] [--port N]...
//
// --port may be given several times (default 4000 and 4001, the ports of the demo
// server list). --race-mode answers Create and Join with the race-mode messages; with
// --demo as well, the host of a created race is sent the scripted users' roster lines
// (Marta on 127.0.0.2, Jonas on 127.0.0.3), and the race reports the host sends are
// printed and told in the lounge chat, coded fields decoded. Stops on SIGINT or SIGTERM.
#include "tests/peers/sockets/LoungePeer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using peers::kLoungeSeparator;
using peers::LoungePeer;
using peers::LoungeScript;

struct Bot {
    const char* name;
    const char* colour;
    const char* whisperReply;
};

constexpr Bot kBots[] = {
    {"Marta", "C00000", "Hi! Create a race and I will look out for it."},
    {"Jonas", "008000", "I am in the middle of a setup, talk later."},
    {"Priya", "0000C0", "Good luck on the track!"},
};

constexpr const char* kIdleLines[] = {
    "Anyone up for a race on the coast track?",
    "New setup for the stock class works well in the wet.",
    "Remember to run a scan before you join.",
    "Three laps or five?",
};

std::string chatLine(const Bot& bot, const std::string& text)
{
    return "~2~" + std::string(bot.name) + ":  " + text + kLoungeSeparator + bot.colour;
}

std::string timeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

LoungeScript demoScript(bool demo, bool raceMode)
{
    LoungeScript script;
    script.timeText = timeText();
    script.tracksets = {"default"};
    script.raceMode = raceMode;
    if (demo) {
        for (const Bot& bot : kBots)
            script.users.push_back(bot.name);
        script.races = {
            {"1", "Marta", "default", "Evening run", "Stock CD Off", "Waiting", "Coast", "35", "19:30"},
            {"2", "Jonas", "default", "Mods only", "Mods CD On", "Racing", "Harbour", "60", "19:05"},
        };
    }
    return script;
}

// Who has reported a result since returning to the lounge (the two lounges' threads).
std::mutex g_resultsLock;
std::set<std::string> g_resultsFrom;

// The digit codec's decoding, written out here: after two prefix groups, group i (from
// 0) of three digits is the byte + i + 101.
std::string undigits(const std::string& coded)
{
    std::string plain;
    for (std::size_t i = 2; (i + 1) * 3 <= coded.size(); ++i) {
        const int group = std::atoi(coded.substr(i * 3, 3).c_str());
        plain += static_cast<char>(group - static_cast<int>(i) - 101);
    }
    return plain;
}

// A race report as a person reads it, fit for a chat line (no "~" or 0xAC): the code
// letter, then the payload, or the coded fields decoded.
std::string readableReport(const LoungePeer::Message& message)
{
    std::string text = message.code.substr(1, 1) + ":";
    if (message.code != "~G~" && message.code != "~Q~") {
        text += " " + message.payload;
        std::erase_if(text, [](char c) { return c == '~' || c == kLoungeSeparator[0]; });
        return text;
    }
    std::size_t at = 0;
    while (at < message.payload.size()) {
        std::size_t end = message.payload.find('&', at);
        if (end == std::string::npos)
            end = message.payload.size();
        const std::string field = message.payload.substr(at, end - at);
        const std::size_t eq = field.find('=');
        if (eq != std::string::npos && field.substr(0, eq) != "aa" && eq + 1 < field.size())
            text += " " + field.substr(0, eq) + "=" + undigits(field.substr(eq + 1));
        at = end + 1;
    }
    std::erase_if(text, [](char c) { return c == '~' || c == kLoungeSeparator[0]; });
    return text;
}

bool isRaceReport(const std::string& code)
{
    for (const char* report : {"~A~", "~C~", "~E~", "~G~", "~Q~", "~S~", "~B~"})
        if (code == report)
            return true;
    return false;
}

void answerAsBots(LoungePeer& peer, const LoungePeer::Message& message, const std::string& sender)
{
    if (isRaceReport(message.code)) {
        const std::string report = readableReport(message);
        std::printf("lounge-demo-server: race report from %s: %s\n", sender.c_str(), report.c_str());
        std::fflush(stdout);
        peer.sendToAll(chatLine(kBots[2], "Race desk, " + sender + ": " + report));
        if (message.code == "~G~") {
            // A racer's lounge is hidden while racing: the news waits for its return ("~X~").
            const std::lock_guard<std::mutex> lock(g_resultsLock);
            g_resultsFrom.insert(sender);
        }
        return;
    }
    if (message.code == "~1~") {
        const std::string name = LoungePeer::fields(message.payload)[0];
        peer.sendToAll(chatLine(kBots[0], "Welcome to the demo lounge, " + name + "!"));
    } else if (message.code == "~W~") {
        const std::string target = LoungePeer::fields(message.payload)[0];
        for (const Bot& bot : kBots)
            if (target == bot.name)
                peer.sendTo(sender, "~W~" + std::string(bot.name) + kLoungeSeparator + bot.whisperReply);
    } else if (message.code == "~2~") {
        const std::string line = message.payload.substr(0, message.payload.find(kLoungeSeparator));
        if (line.find("hello") != std::string::npos || line.find("hi") != std::string::npos)
            peer.sendToAll(chatLine(kBots[1], "Hello " + sender + "!"));
    } else if (message.code == "~5~") {
        if (peer.script().raceMode) {
            // The race host learns who races from where.
            peer.sendTo(sender, "~P~127.0.0.2" + kLoungeSeparator + kBots[0].name);
            peer.sendTo(sender, "~P~127.0.0.3" + kLoungeSeparator + kBots[1].name);
            return;
        }
        peer.sendToAll(chatLine(kBots[2], "Nice, " + sender + " has a race open. I will join when I am ready."));
    } else if (message.code == "~X~") {
        const std::lock_guard<std::mutex> lock(g_resultsLock);
        if (g_resultsFrom.erase(sender) > 0)
            peer.sendTo(sender, chatLine(kBots[0], "Your result reached the lounge, " + sender +
                                                       ". It is in your AX History too."));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool demo = false;
    bool raceMode = false;
    std::vector<uint16_t> ports;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--race-mode") {
            raceMode = true;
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

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the peers' threads start, so that only sigtimedwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<LoungePeer>> lounges;
    for (uint16_t port : ports) {
        auto peer = std::make_unique<LoungePeer>();
        peer->setScript(demoScript(demo, raceMode));
        if (demo)
            peer->setObserver(answerAsBots);
        if (!peer->start(port)) {
            std::fprintf(stderr, "lounge-demo-server: cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        std::printf("lounge-demo-server: listening on 127.0.0.1:%u%s\n", port, demo ? " (demo)" : "");
        lounges.push_back(std::move(peer));
    }
    std::fflush(stdout);

    // Every 20 seconds the server clock goes out; now and then a scripted user speaks.
    unsigned tick = 0;
    for (;;) {
        timespec wait{20, 0};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM)
            break;
        ++tick;
        for (auto& peer : lounges) {
            const std::string now = timeText();
            peer->setTimeText(now);
            peer->sendToAll("~T~" + now);
            if (demo && tick % 3 == 0) {
                const Bot& bot = kBots[tick / 3 % std::size(kBots)];
                peer->sendToAll(chatLine(bot, kIdleLines[tick / 3 % std::size(kIdleLines)]));
            }
        }
    }
    for (auto& peer : lounges)
        peer->stop();
    return 0;
}
