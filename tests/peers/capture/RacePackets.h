// Payloads of the two games' race traffic as the race host's capture reads them, written
// from their byte layout: class bytes, the values the parsers take and zero elsewhere.
// Game 2 speaks UDP (every packet starts 0x3D, class at byte 7), game 1 TCP (class at
// byte 1, at least 41 bytes).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace capturepeer {

using Payload = std::vector<uint8_t>;

inline Payload game2Packet(std::size_t size, uint8_t kind)
{
    Payload p(size, 0);
    p[0] = 0x3D;
    p[7] = kind;
    return p;
}

// mode 1..4, track byte (0x2D is track number 1), race option value.
inline Payload game2Track(int mode, uint8_t track, uint8_t extra = 0)
{
    Payload p = game2Packet(70, 0xB4);
    p[65] = extra;
    p[67] = static_cast<uint8_t>(0x9A + mode - 1);
    p[69] = track;
    return p;
}

inline Payload game2Car(uint8_t car)
{
    Payload p = game2Packet(20, 0xBC);
    p[11] = 0x26;
    p[12] = 0x02;
    p[19] = car;
    return p;
}

inline Payload game2Modified(bool modified)
{
    Payload p = game2Packet(40, 0xBC);
    p[11] = 0x41;
    p[12] = 0x01;
    if (modified)
        p[33] = 0x2A;
    return p;
}

inline Payload game2Ping(uint8_t milliseconds)
{
    Payload p = game2Packet(15, 0xC3);
    p[14] = milliseconds;
    return p;
}

inline Payload game2Racing() { return game2Packet(10, 0xBE); }
inline Payload game2Lobby() { return game2Packet(10, 0xBB); }

// A finished racer's time (1/64 s units as the game counts them).
inline Payload game2Result(uint16_t time)
{
    Payload p = game2Packet(15, 0xB7);
    p[9] = p[13] = static_cast<uint8_t>(time >> 8);
    p[10] = p[14] = static_cast<uint8_t>(time);
    return p;
}

// The local user's lobby chat line (sent from the own address).
inline Payload game2Chat(const std::string& text)
{
    Payload p = game2Packet(15 + text.size() + 1, 0xBB);
    std::copy(text.begin(), text.end(), p.begin() + 15);
    return p;
}

inline Payload game1Packet(std::size_t size, uint8_t kind)
{
    Payload p(size, 0);
    p[1] = kind;
    return p;
}

// Status, ping and car set: b[6] 0 with b[10] 1 starts the race; packets from the own
// address carry b[6] 0, others not.
inline Payload game1Status(bool fromOwn, bool racing, uint16_t ping, uint8_t car)
{
    Payload p = game1Packet(41, 0x3C);
    p[6] = fromOwn ? 0 : 1;
    p[10] = racing ? 1 : 0;
    p[12] = static_cast<uint8_t>(ping >> 8);
    p[13] = static_cast<uint8_t>(ping);
    p[25] = car;
    return p;
}

// b[3] carries the mode, b[5] the track.
inline Payload game1Track(uint8_t modeByte, uint8_t track)
{
    Payload p = game1Packet(41, 0x28);
    p[3] = modeByte;
    p[4] = 0x01;
    p[5] = track;
    p[7] = 0x03;
    return p;
}

inline Payload game1Result(uint8_t seed)
{
    Payload p = game1Packet(153, 0xB2);
    for (std::size_t i = 4; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(seed + i);
    p[3] = 0;
    return p;
}

}  // namespace capturepeer
