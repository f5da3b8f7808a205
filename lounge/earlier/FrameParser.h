// Finds the game payload in a captured Ethernet frame: IPv4 only (type 0x0800), header
// length from IHL, and every offset and length held within the captured bytes, the IPv4
// total length and the transport's own length (UDP length, TCP data offset), so that
// Ethernet padding and IP options never end up in the payload. Later fragments of a
// datagram carry no transport header and are skipped. Headers that do not fit drop the
// frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lounge::earlier {

inline constexpr uint8_t kProtocolTcp = 6;
inline constexpr uint8_t kProtocolUdp = 17;

using Ipv4Address = std::array<uint8_t, 4>;  // in wire order

struct IpPacket {
    Ipv4Address source{};
    uint8_t protocol = 0;
    // Empty for protocols other than UDP and TCP and for transport packets without data.
    std::span<const uint8_t> payload;
};

// Nothing for a frame that is not IPv4, whose headers do not fit, or that is a later
// fragment.
std::optional<IpPacket> parseFrame(std::span<const uint8_t> frame);

// The capture form of an address: dotted, octets in reverse order ("4.3.2.1" for a
// packet from 1.2.3.4).
std::string reversedDotted(const Ipv4Address& address);

// "a.b.c.d" with four decimal octets 0..255 (no signs, blanks or empty parts, at most
// three digits each); an IPv4-mapped IPv6 text ("::ffff:a.b.c.d") gives its IPv4 part.
// Nothing for anything else.
std::optional<Ipv4Address> parseDottedIpv4(std::string_view text);
std::string dotted(const Ipv4Address& address);

}  // namespace lounge::earlier
