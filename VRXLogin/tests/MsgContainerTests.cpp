// The two kinds of message container.
#include <gtest/gtest.h>

#include "LoginTestSupport.h"
#include "VRXLogin/MsgContainer.h"

namespace {

using logintest::Bytes;

TEST(MsgContainer, BuildWritesTheHeaderAndReadsItBack)
{
    OwningMsgContainer message;
    uint16_t id = 1, length = 1;
    // A container with nothing built reads back id 0 and length 0 over the caller's values.
    message.ReadHeader(id, length);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(length, 0);

    const uint8_t body[] = {1, 2, 3};
    ASSERT_TRUE(message.Build(0x0525, body, 3));
    // The header is the id big-endian followed by the total length, header included: 3 body bytes
    // give 7.
    EXPECT_EQ(Bytes(message.Buffer(), message.Buffer() + message.Size()), (Bytes{0x05, 0x25, 0x00, 0x07, 1, 2, 3}));
    message.ReadHeader(id, length);
    EXPECT_EQ(id, 0x0525);
    EXPECT_EQ(length, 7);

    ASSERT_TRUE(message.Build(0x0207, nullptr, 0));
    EXPECT_EQ(Bytes(message.Buffer(), message.Buffer() + message.Size()), (Bytes{0x02, 0x07, 0x00, 0x04}));
    // 65532 + 4 = 65536 does not fit the 16-bit length, so Build refuses it.
    EXPECT_FALSE(message.Build(0x0207, nullptr, 65532));
}

TEST(MsgContainer, ExtendedHeaderMovesTheIdIntoTheHighByte)
{
    OwningMsgContainer message;
    // With the extended form, 0x81 reads back as 0x8A in the first byte, the word follows the
    // header big-endian, and the length counts all 8 bytes.
    ASSERT_TRUE(message.BuildExtended(0x81, 0x01020304, nullptr, 0));
    EXPECT_EQ(Bytes(message.Buffer(), message.Buffer() + message.Size()),
              (Bytes{0x8A, 0x00, 0x00, 0x08, 1, 2, 3, 4}));
    uint16_t id = 0, length = 0;
    uint32_t word = 0;
    message.ReadExtendedHeader(id, length, word);
    EXPECT_EQ(id, 0x8A);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(word, 0x01020304u);
}

TEST(MsgContainer, AllocateGivesAtLeastAHeader)
{
    OwningMsgContainer message;
    // Asking for 1 byte still gives the 4 bytes of a header.
    ASSERT_TRUE(message.Allocate(1));
    EXPECT_EQ(message.Size(), 4u);
    ASSERT_TRUE(message.Allocate(100));
    EXPECT_EQ(message.Size(), 100u);
}

}  // namespace
