/*
 * Checks the 4-byte big-endian message header. BuildMessage lays out the id, then a length that
 * counts header plus body, then the body. ReadMessageHeader and cMsgHeader decode that layout, and
 * cMsgHeader also encodes it. Every built buffer is held so that FreeMessage releases it.
 */
#include "Common/VRXLib/Src/MsgHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Releases through FreeMessage, so the buffer is freed even when an expectation fails.
struct MessageDeleter {
    void operator()(uint8_t* message) const { FreeMessage(message); }
};
using Message = std::unique_ptr<uint8_t, MessageDeleter>;

Bytes built(uint16_t id, size_t bodyLength, const void* body)
{
    Message message(BuildMessage(id, bodyLength, body));
    if (!message)
        return {};
    // Copies header and body: a 12-byte body gives 16 bytes, matching the 0x0010 length field the
    // first test expects. An empty vector stands for a refused build.
    return Bytes(message.get(), message.get() + bodyLength + 4);
}

TEST(BuildMessage, HeaderThenBody)
{
    const Bytes body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes expected = {0x05, 0x25, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(built(0x0525, body.size(), body.data()), expected);
}

TEST(BuildMessage, NullBodyIsZeroFilled)
{
    const Bytes expected = {0x05, 0x25, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(built(0x0525, 8, nullptr), expected);
}

TEST(BuildMessage, EmptyBodyIsHeaderOnly)
{
    const uint8_t unused = 0xEE;
    EXPECT_EQ(built(0xFFFF, 0, &unused), (Bytes{0xFF, 0xFF, 0x00, 0x04}));
}

TEST(BuildMessage, LargestBodyFitsAndLongerIsRefused)
{
    const Bytes body(65532, 0xAB);
    const Bytes largest = built(0x0102, 65531, body.data());
    ASSERT_EQ(largest.size(), 65535u);
    EXPECT_EQ(largest[2], 0xFF);
    EXPECT_EQ(largest[3], 0xFF);
    EXPECT_EQ(largest.back(), 0xAB);

    // Header plus body must fit the 16-bit length: 65531 + 4 = 65535 fits, but 65532 + 4 = 65536
    // does not. SIZE_MAX - 2 + 4 wraps a size_t round to 1.
    for (size_t tooLong : {size_t{65532}, size_t{70000}, SIZE_MAX - 2, SIZE_MAX})
        EXPECT_EQ(BuildMessage(0x0102, tooLong, nullptr), nullptr) << tooLong;
}

struct HeaderCase {
    Bytes bytes;
    uint16_t id;
    uint16_t length;
};

TEST(ReadMessageHeader, IdsAndLengths)
{
    // An id whose first byte lies from 0x80 to 0x9A reads as that byte alone, ignoring the second.
    // Every other id reads as two big-endian bytes, as the neighbouring cases on each side show.
    const HeaderCase cases[] = {
        {{0x06, 0x19, 0x01, 0x00}, 0x0619, 256},
        {{0x8A, 0x00, 0x00, 0x08}, 0x008A, 8},
        {{0x80, 0x12, 0x00, 0x0C}, 0x0080, 12},  // lowest extended high byte
        {{0x9A, 0x00, 0xFF, 0xFF}, 0x009A, 65535},  // highest extended high byte
        {{0x7F, 0xFF, 0x00, 0x04}, 0x7FFF, 4},  // just below the extended range
        {{0x9B, 0x00, 0x00, 0x04}, 0x9B00, 4},  // just above it
        {{0x00, 0x9A, 0x00, 0x04}, 0x009A, 4},
    };
    for (const auto& c : cases) {
        // Seeded with values no case expects, so an output left unwritten makes the case fail.
        uint16_t id = 0xDEAD, length = 0xBEEF;
        ReadMessageHeader(id, length, c.bytes.data());
        EXPECT_EQ(id, c.id) << std::hex << c.id;
        EXPECT_EQ(length, c.length) << std::hex << c.id;
    }
}

TEST(cMsgHeader, WritesAndReadsBigEndian)
{
    // Pins kMsgHeaderSize to 4, the header size that built() and the byte arrays here assume.
    static_assert(kMsgHeaderSize == 4);
    uint8_t bytes[4] = {};
    cMsgHeader{0x1234, 0xABCD}.write(bytes);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0x12, 0x34, 0xAB, 0xCD}));
    const cMsgHeader read = cMsgHeader::read(bytes);
    EXPECT_EQ(read.id, 0x1234);
    EXPECT_EQ(read.length, 0xABCD);
}

}  // namespace
