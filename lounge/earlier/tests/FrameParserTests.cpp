/*
 * Checks parseFrame, which takes the bytes of one captured Ethernet frame and returns an IpPacket
 * with the source address, protocol and payload, or nothing when the frame is dropped. Each table
 * case starts from a default FrameSpec carrying kPayload, changes one or two fields, builds the
 * bytes with buildFrame and compares the payload that comes back. Separate tests cut a valid frame
 * short and check the two ways of printing the source address. The last test checks
 * parseDottedIpv4 on accepted and refused address texts.
 */
#include "lounge/earlier/FrameParser.h"
#include "tests/peers/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lounge::earlier {
namespace {

using capturepeer::buildFrame;
using capturepeer::FrameSpec;

// Eleven payload bytes. first(n) takes the first n of them.
const std::vector<uint8_t> kPayload = {0x3D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xB7, 0x09, 0x0A};

// Turns a dropped frame into the kDropped marker, so one expected column covers both kept and
// dropped frames.
std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& frame)
{
    const std::optional<IpPacket> packet = parseFrame(frame);
    if (!packet)
        return {0xEE, 0xEE};  // marks "dropped"; never a payload of these tests
    return {packet->payload.begin(), packet->payload.end()};
}

// The same two bytes that payloadOf returns for a dropped frame.
const std::vector<uint8_t> kDropped = {0xEE, 0xEE};

struct Case {
    const char* label;
    void (*change)(FrameSpec&);
    std::vector<uint8_t> expected;
};

std::vector<uint8_t> first(std::size_t n) { return {kPayload.begin(), kPayload.begin() + static_cast<long>(n)}; }

TEST(FrameParser, FindsThePayloadWithinEveryLength)
{
    // Worked bounds: UDP length 12 is 8 bytes of header plus 4 of data, giving first(4). A total
    // length of 34 is 20 + 8 + 6, giving first(6) even though UDP claims 11. A TCP total length of
    // 43 is 20 + 20 + 3, so the 6 padding bytes are cut off. Fragment value 0x2000 is the
    // more-fragments flag at offset 0 and is kept. Any non-zero offset is dropped. Other protocols
    // are kept with an empty payload.
    const Case cases[] = {
        {"plain UDP", [](FrameSpec&) {}, kPayload},
        {"plain TCP", [](FrameSpec& s) { s.protocol = 6; }, kPayload},
        {"link padding after UDP", [](FrameSpec& s) { s.padding = 30; }, kPayload},
        {"link padding after TCP", [](FrameSpec& s) { s.protocol = 6; s.padding = 30; }, kPayload},
        {"IP options", [](FrameSpec& s) { s.ihl = 7; s.ipOptions.assign(8, 0x01); }, kPayload},
        {"TCP options", [](FrameSpec& s) { s.protocol = 6; s.tcpDataOffset = 6; s.tcpOptions.assign(4, 0x01); }, kPayload},
        {"UDP length shorter than the datagram", [](FrameSpec& s) { s.udpLength = 8 + 4; }, first(4)},
        {"UDP length past the capture", [](FrameSpec& s) { s.udpLength = 5000; }, kPayload},
        {"UDP length past the total length", [](FrameSpec& s) { s.udpLength = 8 + 11; s.totalLength = 20 + 8 + 6; }, first(6)},
        {"total length past the capture", [](FrameSpec& s) { s.totalLength = 60000; }, kPayload},
        {"TCP payload ends at the total length", [](FrameSpec& s) { s.protocol = 6; s.totalLength = 20 + 20 + 3; s.padding = 6; }, first(3)},
        {"UDP header without data", [](FrameSpec& s) { s.payload.clear(); }, {}},
        {"other protocol: no payload", [](FrameSpec& s) { s.protocol = 1; }, {}},
        {"first fragment keeps its payload", [](FrameSpec& s) { s.fragment = 0x2000; }, kPayload},
        {"later fragment", [](FrameSpec& s) { s.fragment = 0x2000 | 185; }, kDropped},
        {"last fragment", [](FrameSpec& s) { s.fragment = 1; }, kDropped},
        {"other Ethernet type", [](FrameSpec& s) { s.etherType = 0x86DD; }, kDropped},
        {"ARP", [](FrameSpec& s) { s.etherType = 0x0806; }, kDropped},
        {"IP version 6 in the header", [](FrameSpec& s) { s.version = 6; }, kDropped},
        {"IHL below 5", [](FrameSpec& s) { s.ihl = 4; }, kDropped},
        {"IHL 0", [](FrameSpec& s) { s.ihl = 0; }, kDropped},
        {"IHL past the capture", [](FrameSpec& s) { s.ihl = 15; s.payload.clear(); s.udpLength = 8; }, kDropped},
        {"total length inside the IP header", [](FrameSpec& s) { s.totalLength = 12; }, kDropped},
        {"total length cuts the UDP header", [](FrameSpec& s) { s.totalLength = 20 + 6; }, kDropped},
        {"UDP length below its header", [](FrameSpec& s) { s.udpLength = 7; }, kDropped},
        {"TCP data offset below 5", [](FrameSpec& s) { s.protocol = 6; s.tcpDataOffset = 4; }, kDropped},
        {"TCP data offset past the capture", [](FrameSpec& s) { s.protocol = 6; s.tcpDataOffset = 15; s.payload.resize(8); }, kDropped},
        {"TCP data offset past the total length", [](FrameSpec& s) { s.protocol = 6; s.tcpDataOffset = 8; s.totalLength = 20 + 24; }, kDropped},
    };
    for (const Case& c : cases) {
        FrameSpec spec;
        spec.payload = kPayload;
        c.change(spec);
        // Each case builds a fresh frame from a default spec, so no change carries over from one
        // case to the next.
        EXPECT_EQ(payloadOf(buildFrame(spec)), c.expected) << c.label;
    }
}

TEST(FrameParser, ShortFramesAreDropped)
{
    FrameSpec spec;
    spec.payload = kPayload;
    const std::vector<uint8_t> whole = buildFrame(spec);
    // Cut inside the Ethernet header, the IP header and the UDP header.
    for (std::size_t size : {0u, 1u, 13u, 14u, 20u, 33u, 34u, 35u, 41u}) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_FALSE(parseFrame(cut)) << size;
    }
    // Cut inside the payload: what was captured.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 42 + 5);
    // 42 + 5 cuts 5 bytes into the payload, and only those 5 come back.
    EXPECT_EQ(payloadOf(cut), first(5));
}

TEST(FrameParser, SourceInCaptureForm)
{
    FrameSpec spec;
    spec.source = {192, 168, 1, 20};
    const std::optional<IpPacket> packet = parseFrame(buildFrame(spec));
    ASSERT_TRUE(packet);
    // reversedDotted prints the four bytes in reverse order, while dotted prints them in order.
    EXPECT_EQ(reversedDotted(packet->source), "20.1.168.192");
    EXPECT_EQ(dotted(packet->source), "192.168.1.20");
    EXPECT_EQ(packet->protocol, kProtocolUdp);
}

TEST(FrameParser, DottedIpv4Texts)
{
    const struct {
        const char* text;
        std::optional<Ipv4Address> address;
    } cases[] = {
        {"1.2.3.4", Ipv4Address{1, 2, 3, 4}},
        {"255.0.10.001", Ipv4Address{255, 0, 10, 1}},
        {"::ffff:127.0.0.1", Ipv4Address{127, 0, 0, 1}},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"1..3.4", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"host.example", std::nullopt},
        {"::1", std::nullopt},
        {"::ffff:", std::nullopt},
        {"fe80::1", std::nullopt},
    };
    // Up to three digits per part are accepted, so "001" is read as 1, but four digits are
    // refused. The "::ffff:" prefix before an IPv4 address is accepted. Spaces, a sign, empty
    // parts and other IPv6 forms are refused.
    for (const auto& c : cases)
        EXPECT_EQ(parseDottedIpv4(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace lounge::earlier
