// The capture's frame parser on any frame: it never reads past the captured bytes, and
// a payload it finds lies inside the frame after the Ethernet and IPv4 headers.
#include <cstdlib>
#include <span>

#include "lounge/earlier/FrameParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A copy of exactly the captured size, so that a read past it is seen.
    const std::span<const uint8_t> frame(data, size);
    const auto packet = lounge::earlier::parseFrame(frame);
    if (!packet)
        return 0;
    const uint8_t* begin = packet->payload.data();
    if (!packet->payload.empty() && (begin < data + 34 || begin + packet->payload.size() > data + size))
        std::abort();
    volatile uint8_t sum = 0;
    for (uint8_t byte : packet->payload)
        sum = sum + byte;
    (void)lounge::earlier::reversedDotted(packet->source);
    return 0;
}
