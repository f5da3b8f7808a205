// Scripted races as the race host's capture sees them, for the end-to-end tests and the
// demo: the frames of a short game-2 race (UDP) and of a game-1 race (TCP) between the
// local user and the given racers. Each racer's address is its lounge address (dotted,
// wire order); results are sent by the racers in the order given.
#pragma once

#include "tests/peers/capture/FrameBuilder.h"
#include "tests/peers/capture/RacePackets.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace capturepeer {

using Address = std::array<uint8_t, 4>;

struct ScriptedRacer {
    Address address;
    uint8_t car;       // car code byte (0x41 reads "41")
    uint16_t time;     // finish time in the game's units (game 2)
};

// Lobby (track 0x2D, mode 1, car sets, a chat command of the host), the race (pings of
// 60 from every racer, 101 of them), then each racer's result and the lobby again.
inline std::vector<std::vector<uint8_t>> game2Race(const Address& own, const std::vector<ScriptedRacer>& racers,
                                                   const std::string& hostChat = "*RN=Demo race")
{
    std::vector<std::vector<uint8_t>> frames;
    frames.push_back(udpFrame(game2Lobby(), own));
    frames.push_back(udpFrame(game2Track(1, 0x2D), own));
    frames.push_back(udpFrame(game2Car(0x40), own));
    frames.push_back(udpFrame(game2Modified(false), own));
    for (const ScriptedRacer& racer : racers) {
        Payload car = game2Car(racer.car);
        car[15] = 1;  // a racer's car-set packet (the own-source rule only looks at the host's)
        frames.push_back(udpFrame(car, racer.address));
        frames.push_back(udpFrame(game2Modified(false), racer.address));
    }
    if (!hostChat.empty())
        frames.push_back(udpFrame(game2Chat(hostChat), own));
    frames.push_back(udpFrame(game2Racing(), own));
    for (int i = 0; i < 101; ++i)
        frames.push_back(udpFrame(game2Ping(60), racers.empty() ? own : racers[i % racers.size()].address));
    for (const ScriptedRacer& racer : racers)
        frames.push_back(udpFrame(game2Result(racer.time), racer.address));
    frames.push_back(udpFrame(game2Lobby(), own));
    return frames;
}

// The demo's recorded race (race-capture-writer, scripts/demos/raceden2): the other racers
// at the given addresses, each in a car of its own, finish from 1:40.00 on, one every
// 700/64 s, and the host, who races too in its car 0x40, last.
inline std::vector<std::vector<uint8_t>> demoGame2Race(const Address& host, const std::vector<Address>& others)
{
    constexpr uint8_t kCars[] = {0x41, 0x2C, 0x57, 0x12};
    std::vector<ScriptedRacer> racers;
    uint16_t time = 6400;  // 1:40.00 in 1/64 s
    for (std::size_t i = 0; i < others.size(); ++i, time = static_cast<uint16_t>(time + 700))
        racers.push_back({others[i], kCars[i % std::size(kCars)], time});
    racers.push_back({host, 0x40, time});
    return game2Race(host, racers);
}

// Track (mode 1, track 0x2F), status packets that start the race, each racer's result
// and the track packet that sends the result record.
inline std::vector<std::vector<uint8_t>> game1Race(const Address& own, const std::vector<ScriptedRacer>& racers)
{
    std::vector<std::vector<uint8_t>> frames;
    frames.push_back(tcpFrame(game1Track(0x04, 0x2F), own));
    frames.push_back(tcpFrame(game1Status(true, true, 320, 0x40), own));
    for (const ScriptedRacer& racer : racers)
        frames.push_back(tcpFrame(game1Status(false, true, 320, racer.car), racer.address));
    for (std::size_t i = 0; i < racers.size(); ++i)
        frames.push_back(tcpFrame(game1Result(static_cast<uint8_t>(i)), racers[i].address));
    frames.push_back(tcpFrame(game1Track(0x04, 0x2F), own));
    return frames;
}

}  // namespace capturepeer
