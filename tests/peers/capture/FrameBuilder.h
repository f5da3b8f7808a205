// Builds Ethernet frames for the capture tests, header field by header field in network
// byte order, from defaults that describe a well-formed IPv4 UDP or TCP frame. Every
// header field can be set to a hostile value; nothing here derives one field from
// another unless it is left at "automatic" (-1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace capturepeer {

struct FrameSpec {
    uint16_t etherType = 0x0800;
    // IPv4
    int version = 4;
    int ihl = 5;                      // header length in 32-bit words
    std::vector<uint8_t> ipOptions;   // written after the 20 fixed bytes (pad to ihl yourself)
    int totalLength = -1;             // automatic: IP header + transport header + payload
    uint16_t fragment = 0;            // flags (3 bits) and offset (13 bits)
    uint8_t protocol = 17;
    std::array<uint8_t, 4> source{10, 0, 0, 2};
    std::array<uint8_t, 4> destination{10, 0, 0, 1};
    // UDP
    int udpLength = -1;               // automatic: 8 + payload
    // TCP
    int tcpDataOffset = 5;            // in 32-bit words
    std::vector<uint8_t> tcpOptions;  // written after the 20 fixed bytes
    std::vector<uint8_t> payload;
    std::size_t padding = 0;          // zero bytes after the datagram (link padding)
};

inline void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline std::vector<uint8_t> buildFrame(const FrameSpec& spec)
{
    std::vector<uint8_t> frame;
    const uint8_t destinationMac[6] = {0x02, 0, 0, 0, 0, 1};
    const uint8_t sourceMac[6] = {0x02, 0, 0, 0, 0, 2};
    frame.insert(frame.end(), destinationMac, destinationMac + 6);
    frame.insert(frame.end(), sourceMac, sourceMac + 6);
    put16(frame, spec.etherType);

    const bool udp = spec.protocol == 17;
    const bool tcp = spec.protocol == 6;
    const std::size_t transportHeader = udp ? 8 : tcp ? 20 + spec.tcpOptions.size() : 0;
    const std::size_t ipHeader = 20 + spec.ipOptions.size();
    const std::size_t total = spec.totalLength >= 0 ? static_cast<std::size_t>(spec.totalLength)
                                                    : ipHeader + transportHeader + spec.payload.size();

    frame.push_back(static_cast<uint8_t>(spec.version << 4 | (spec.ihl & 0x0F)));
    frame.push_back(0);                  // type of service
    put16(frame, static_cast<uint32_t>(total));
    put16(frame, 0x1234);                // identification
    put16(frame, spec.fragment);
    frame.push_back(64);                 // time to live
    frame.push_back(spec.protocol);
    put16(frame, 0);                     // checksum (not checked by the capture)
    frame.insert(frame.end(), spec.source.begin(), spec.source.end());
    frame.insert(frame.end(), spec.destination.begin(), spec.destination.end());
    frame.insert(frame.end(), spec.ipOptions.begin(), spec.ipOptions.end());

    if (udp) {
        put16(frame, 3000);              // source port
        put16(frame, 3001);              // destination port
        put16(frame, static_cast<uint32_t>(spec.udpLength >= 0 ? spec.udpLength : 8 + static_cast<int>(spec.payload.size())));
        put16(frame, 0);                 // checksum
    } else if (tcp) {
        put16(frame, 3000);
        put16(frame, 3001);
        put16(frame, 0); put16(frame, 1);   // sequence number
        put16(frame, 0); put16(frame, 0);   // acknowledgement number
        frame.push_back(static_cast<uint8_t>((spec.tcpDataOffset & 0x0F) << 4));
        frame.push_back(0x18);           // PSH, ACK
        put16(frame, 0xFFFF);            // window
        put16(frame, 0);                 // checksum
        put16(frame, 0);                 // urgent pointer
        frame.insert(frame.end(), spec.tcpOptions.begin(), spec.tcpOptions.end());
    }
    frame.insert(frame.end(), spec.payload.begin(), spec.payload.end());
    frame.insert(frame.end(), spec.padding, 0);
    return frame;
}

// A UDP frame from `source` carrying `payload`.
inline std::vector<uint8_t> udpFrame(std::vector<uint8_t> payload, std::array<uint8_t, 4> source = {10, 0, 0, 2})
{
    FrameSpec spec;
    spec.source = source;
    spec.payload = std::move(payload);
    return buildFrame(spec);
}

inline std::vector<uint8_t> tcpFrame(std::vector<uint8_t> payload, std::array<uint8_t, 4> source = {10, 0, 0, 2})
{
    FrameSpec spec;
    spec.protocol = 6;
    spec.source = source;
    spec.payload = std::move(payload);
    return buildFrame(spec);
}

}  // namespace capturepeer
