// Times the race host's capture handling against libpcap's own reading of the same file.
// A generated capture of a million game-2 race frames (a hundred races of eight racers:
// lobby spells with car sets, tracks and chat, then pings, then the results) is read
// twice per pass: once with pcap_next_ex alone, touching nothing, and once with every
// frame parsed, classified and handed to the parsers (reports go to a sink that only
// counts them). Prints the best time of each and their ratio; the handling should cost
// less than half the reading.
//
//   capture_bench [passes]
#include <pcap/pcap.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lounge/MainState.h"
#include "lounge/earlier/CaptureParsers.h"
#include "tests/peers/capture/FrameBuilder.h"
#include "tests/peers/capture/PcapFile.h"
#include "tests/peers/capture/RacePackets.h"

namespace {

constexpr int kFrames = 1'000'000;
constexpr int kRacers = 8;

// Races of 10,000 frames: a lobby spell (status, car sets, track, chat), then the race
// (pings, with a car set now and then), then each racer's result.
capturepeer::Payload frameContent(int i)
{
    using namespace capturepeer;
    const int at = i % 10'000;
    const int race = i / 10'000;
    if (at < 1'000) {
        switch (at % 10) {
        case 0: return game2Lobby();
        case 1: return game2Car(static_cast<uint8_t>(0x40 + at % 7));
        case 2: return game2Modified(at % 3 == 0);
        case 3: return game2Track(1 + race % 4, static_cast<uint8_t>(0x2C + race % 14));
        case 4: return game2Chat(at % 20 ? "*RM=2" : "*hello all");
        default: return game2Ping(static_cast<uint8_t>(40 + at % 60));
        }
    }
    if (at == 1'000)
        return game2Racing();
    if (at >= 10'000 - kRacers)
        return game2Result(static_cast<uint16_t>(3000 + race * 10 + at % kRacers));
    if (at % 50 == 0)
        return game2Car(static_cast<uint8_t>(0x40 + at % 7));
    return game2Ping(static_cast<uint8_t>(40 + at % 60));
}

std::string writeCapture()
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "capture_bench.pcap";
    capturepeer::PcapFile pcap(file.string());
    for (int i = 0; i < kFrames; ++i) {
        const uint8_t racer = static_cast<uint8_t>(1 + i % kRacers);
        pcap.add(capturepeer::udpFrame(frameContent(i), {10, 0, 0, racer}));
    }
    return file.string();
}

template <class PerFrame>
double readPass(const std::string& file, PerFrame perFrame, long& frames)
{
    char error[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline(file.c_str(), error);
    if (!handle) {
        std::fprintf(stderr, "cannot read %s: %s\n", file.c_str(), error);
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    frames = 0;
    while (pcap_next_ex(handle, &header, &data) == 1) {
        perFrame(data, header->caplen);
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pcap_close(handle);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string file = writeCapture();

    using namespace lounge::earlier;
    lounge::MainState state;
    CaptureRaceState race;
    state.raceStatus = "Opening";
    state.loginName = "host";
    pit roster;
    roster.setself("host", "1.0.0.10");
    for (int r = 2; r <= kRacers; ++r)
        roster.addracer("racer" + std::to_string(r), std::to_string(r) + ".0.0.10");
    long reports = 0;
    CaptureParsers parsers(state, race, [&reports](const std::string&) { ++reports; });
    parsers.begin(roster, CaptureGame::Game2, "10.0.0.1", "Quiver");

    double readBest = 1e9;
    double handledBest = 1e9;
    long frames = 0;
    for (int pass = 0; pass < passes; ++pass) {
        readBest = std::min(readBest, readPass(file, [](const u_char*, bpf_u_int32) {}, frames));
        handledBest = std::min(handledBest, readPass(file, [&](const u_char* data, bpf_u_int32 length) {
            parsers.handleFrame({data, length});
        }, frames));
    }
    std::filesystem::remove(file);

    std::printf("frames per pass:              %ld\n", frames);
    std::printf("reports per pass:             %ld\n", reports / passes);
    std::printf("pcap read alone:              %.3f s  (%.0f ns/frame)\n", readBest, readBest * 1e9 / frames);
    std::printf("read + parse, classify, parse: %.3f s  (%.0f ns/frame)\n", handledBest, handledBest * 1e9 / frames);
    std::printf("ratio:                        %.2f (aim: below 1.5)\n", handledBest / readBest);
    return 0;
}
