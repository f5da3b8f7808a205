// race-capture-writer: writes the capture of a short scripted game-2 race, for the
// raceden2 demo, whose capture component reads it in place of a live adapter.
//
//   race-capture-writer OUT.pcap OWN_ADDRESS [RACER_ADDRESS ...]
//
// The race host (OWN_ADDRESS, the lounge connection's own address) races too and
// finishes last, after the racers at the other addresses, each named by the demo lounge
// in a roster line.
//
// Frames come half a second apart (the pings faster), so that a paced read of the file
// takes about half a minute.
#include "tests/peers/capture/PcapFile.h"
#include "tests/peers/capture/RaceScript.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

bool parseAddress(const char* text, capturepeer::Address& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    std::memcpy(address.data(), &parsed.s_addr, 4);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.pcap OWN_ADDRESS [RACER_ADDRESS ...]\n", argv[0]);
        return 2;
    }
    capturepeer::Address own{};
    if (!parseAddress(argv[2], own)) {
        std::fprintf(stderr, "not an IPv4 address: %s\n", argv[2]);
        return 2;
    }
    std::vector<capturepeer::Address> racers;
    for (int i = 3; i < argc; ++i) {
        capturepeer::Address racer{};
        if (!parseAddress(argv[i], racer)) {
            std::fprintf(stderr, "not an IPv4 address: %s\n", argv[i]);
            return 2;
        }
        racers.push_back(racer);
    }
    try {
        capturepeer::PcapFile pcap(argv[1]);
        for (const std::vector<uint8_t>& frame : capturepeer::demoGame2Race(own, racers)) {
            const bool ping = frame.size() > 42 + 7 && frame[42 + 7] == 0xC3;
            pcap.add(frame, ping ? 100'000 : 500'000);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
