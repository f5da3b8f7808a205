// race-capture-writer: writes the capture of a short scripted game-2 race, for the
// raceden2 demo, whose capture component reads it in place of a live adapter.
//
//   race-capture-writer OUT.pcap OWN_ADDRESS [RACER_ADDRESS ...]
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
    std::vector<capturepeer::ScriptedRacer> racers;
    const uint8_t cars[] = {0x41, 0x2C, 0x57, 0x12};
    for (int i = 3; i < argc; ++i) {
        capturepeer::ScriptedRacer racer{};
        if (!parseAddress(argv[i], racer.address)) {
            std::fprintf(stderr, "not an IPv4 address: %s\n", argv[i]);
            return 2;
        }
        racer.car = cars[(i - 3) % 4];
        racer.time = static_cast<uint16_t>(6400 + 700 * (i - 3));  // 1:40 and on, in 1/64 s
        racers.push_back(racer);
    }
    try {
        capturepeer::PcapFile pcap(argv[1]);
        for (const std::vector<uint8_t>& frame : capturepeer::game2Race(own, racers)) {
            const bool ping = frame.size() > 42 + 7 && frame[42 + 7] == 0xC3;
            pcap.add(frame, ping ? 100'000 : 500'000);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
