/*
 * Walks a captured frame from the Ethernet header into IPv4 and then UDP or TCP, narrowing a span
 * at each step. The payload it returns therefore points into the caller's frame buffer and stays
 * valid only while that buffer does. The text helpers turn wire-order addresses into dotted text,
 * plain or reversed, and read dotted text back.
 */
#include "lounge/earlier/FrameParser.h"

#include <algorithm>

namespace lounge::earlier {
namespace {

constexpr std::size_t kEthernetHeader = 14;
constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::size_t kIpv4MinHeader = 20;
constexpr std::size_t kUdpHeader = 8;
constexpr std::size_t kTcpMinHeader = 20;

uint16_t be16(std::span<const uint8_t> bytes, std::size_t at)
{
    // Big-endian 16-bit read of bytes[at] and bytes[at + 1]; every caller checks the size before
    // reading.
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

std::optional<IpPacket> parseFrame(std::span<const uint8_t> frame)
{
    // 34 bytes cover the Ethernet header and a minimal IPv4 header, so every fixed read below
    // (type at 12, ip[2..3], ip[6..7], ip[9], ip[12..15]) is in range.
    if (frame.size() < kEthernetHeader + kIpv4MinHeader || be16(frame, 12) != kEtherTypeIpv4)
        return std::nullopt;
    const std::span<const uint8_t> ip = frame.subspan(kEthernetHeader);
    if (ip[0] >> 4 != 4)
        return std::nullopt;
    // IHL counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and the largest value gives 15 * 4 =
    // 60.
    const std::size_t headerLength = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    const std::size_t totalLength = be16(ip, 2);
    if (headerLength < kIpv4MinHeader || totalLength < headerLength || headerLength > ip.size())
        return std::nullopt;
    // Only the first fragment holds the transport header.
    if ((be16(ip, 6) & 0x1FFF) != 0)
        return std::nullopt;

    IpPacket packet;
    std::copy_n(ip.begin() + 12, 4, packet.source.begin());
    packet.protocol = ip[9];
    // The datagram ends at its total length or at the end of the capture, whichever is
    // first: bytes after it are link padding.
    const std::span<const uint8_t> datagram = ip.first(std::min(totalLength, ip.size()));
    // headerLength is no larger than the total length or the captured bytes, so it fits their
    // minimum and this subspan stays in range.
    const std::span<const uint8_t> transport = datagram.subspan(headerLength);

    if (packet.protocol == kProtocolUdp) {
        if (transport.size() < kUdpHeader)
            return std::nullopt;
        const std::size_t udpLength = be16(transport, 4);
        if (udpLength < kUdpHeader)
            return std::nullopt;
        // A UDP length of 8 leaves an empty payload; a length past the capture is cut to the bytes
        // present.
        packet.payload = transport.first(std::min(udpLength, transport.size())).subspan(kUdpHeader);
    } else if (packet.protocol == kProtocolTcp) {
        if (transport.size() < kTcpMinHeader)
            return std::nullopt;
        const std::size_t dataOffset = static_cast<std::size_t>(transport[12] >> 4) * 4;
        // A data offset of 5 gives 20 bytes; an offset past the captured transport drops the whole
        // frame instead of clipping it.
        if (dataOffset < kTcpMinHeader || dataOffset > transport.size())
            return std::nullopt;
        packet.payload = transport.subspan(dataOffset);
    }
    return packet;
}

std::string reversedDotted(const Ipv4Address& address)
{
    return dotted({address[3], address[2], address[1], address[0]});
}

std::string dotted(const Ipv4Address& address)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(address[i]);
    }
    return text;
}

std::optional<Ipv4Address> parseDottedIpv4(std::string_view text)
{
    constexpr std::string_view kMappedPrefix = "::ffff:";
    // The prefix is removed only when text follows it, so "::ffff:" alone fails at the first
    // octet.
    if (text.size() > kMappedPrefix.size() && text.substr(0, kMappedPrefix.size()) == kMappedPrefix)
        text.remove_prefix(kMappedPrefix.size());
    Ipv4Address address{};
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // Up to four digits are read so that a fourth one is seen and rejected by digits > 3;
        // leading zeros pass, so "010" is 10.
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address[part] = static_cast<uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

}  // namespace lounge::earlier
