/*
 * Pins down the record layouts and wire forms that code outside the library builds and reads
 * records by. A table of sizeof and offsetof values is checked against fixed numbers, so moving a
 * field or changing padding in any listed struct fails the first test. Each WireCase pairs a
 * record's memory image with its expected wire bytes, both taken from the golden helpers. Case
 * wraps each typed pack and unpack function as a callable on raw byte pointers, so one
 * parameterized body can run every record type both ways, including a buffer one byte too short in
 * each direction.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "GoldenRecords.h"
#include "VRXDll/RecordWire.h"

namespace {

using namespace wire;
using namespace golden;

// Sizes and byte positions that callers outside the library build and read records by.
struct Layout {
    // Label streamed with a failing comparison, so the report names the struct or field that
    // moved.
    const char* field;
    // Computed by sizeof or offsetof when the table is built, so it always reflects the current
    // struct definition.
    size_t actual;
    // The fixed value that callers outside the library depend on.
    size_t expected;
};

// For example, UserRecord must stay 192 bytes with machineName at byte 36 and reserved at byte
// 180. A total such as GameServerRecord's 195 can only hold if that struct has no trailing padding
// up to an alignment boundary.
const Layout kLayouts[] = {
    {"UserRecord", sizeof(UserRecord), 192},
    {"UserRecord.machineName", offsetof(UserRecord, machineName), 36},
    {"UserRecord.userData", offsetof(UserRecord, userData), 100},
    {"UserRecord.address", offsetof(UserRecord, address), 164},
    {"UserRecord.reserved", offsetof(UserRecord, reserved), 180},
    {"ConnectBlock", sizeof(ConnectBlock), 100},
    {"ChannelRequest", sizeof(ChannelRequest), 844},
    {"ChannelRequest.channelData", offsetof(ChannelRequest, channelData), 64},
    {"ChannelRequest.openHere", offsetof(ChannelRequest, openHere), 320},
    {"ChannelRequest.channelByte", offsetof(ChannelRequest, channelByte), 836},
    {"ChannelRequest.channelMode", offsetof(ChannelRequest, channelMode), 838},
    {"CommChannelRecord", sizeof(CommChannelRecord), 408},
    {"CommChannelRecord.port", offsetof(CommChannelRecord, port), 80},
    {"CommChannelRecord.channelMode", offsetof(CommChannelRecord, channelMode), 102},
    {"CommChannelRecord.channelTag", offsetof(CommChannelRecord, channelTag), 116},
    {"CommChannelRecord.channelByte", offsetof(CommChannelRecord, channelByte), 126},
    {"CommChannelRecord.flag800", offsetof(CommChannelRecord, flag800), 128},
    {"CommChannelRecord.channelData", offsetof(CommChannelRecord, channelData), 148},
    {"CommChannelRecord.channelFlags", offsetof(CommChannelRecord, channelFlags), 404},
    {"ChannelUpdateRecord", sizeof(ChannelUpdateRecord), 504},
    {"RiffRecord", sizeof(RiffRecord), 832},
    {"RiffRecord.channelData", offsetof(RiffRecord, channelData), 56},
    {"RiffRecord.lastEntryWord", offsetof(RiffRecord, lastEntryWord), 316},
    {"RiffRecord.channelByte", offsetof(RiffRecord, channelByte), 828},
    {"ServerInfoRecord", sizeof(ServerInfoRecord), 76},
    {"ServerInfoRecord.address", offsetof(ServerInfoRecord, address), 36},
    {"ReadyRecord", sizeof(ReadyRecord), 12},
    {"GameServerRecord", sizeof(GameServerRecord), 195},
    {"SlotRecord", sizeof(SlotRecord), 16},
    {"ChannelCreatedRecord", sizeof(ChannelCreatedRecord), 300},
    {"ChannelCreatedRecord.channelData", offsetof(ChannelCreatedRecord, channelData), 40},
};

// EXPECT rather than ASSERT inside the loop, so every mismatching entry is reported in one run
// instead of only the first.
TEST(SharedRecords, SizesAndPositions)
{
    // A range-for over the whole array, so a row added to kLayouts is checked with no other
    // change.
    for (const Layout& layout : kLayouts)
        EXPECT_EQ(layout.actual, layout.expected) << layout.field;
}

// Checks only that each context is as wide as a pointer and that each callback comes before its
// context, not the absolute offsets, which depend on pointer width.
TEST(SharedRecords, ServerDataBlockHoldsPointerSizedCallbacksAndContexts)
{
    EXPECT_EQ(sizeof(ServerDataBlock::gameContext), sizeof(void*));
    EXPECT_EQ(sizeof(ServerDataBlock::commandContext), sizeof(void*));
    EXPECT_LT(offsetof(ServerDataBlock, gameMessageCallback), offsetof(ServerDataBlock, gameContext));
    EXPECT_LT(offsetof(ServerDataBlock, commandCallback), offsetof(ServerDataBlock, commandContext));
}

// Each record's wire form both ways, against the hand-written bytes.
struct WireCase {
    // Used both as the test name and by PrintTo, so it must be unique and a valid test-name
    // identifier.
    const char* name;
    // The record as it lies in memory, padding included, zero wherever no field is set.
    Bytes image;
    // The expected packed form, written by hand rather than produced by the codec under test.
    Bytes wire;
    // Both callables return the byte count on success and -1 when the buffer is too small.
    std::function<int32_t(const uint8_t*, uint8_t*, size_t)> pack;
    // The first argument is the record image as raw bytes, to be filled in place.
    std::function<int32_t(uint8_t*, const uint8_t*, size_t)> unpack;
};

// Test names in listings: the case name rather than the bytes.
void PrintTo(const WireCase& c, std::ostream* out)
{
    *out << c.name;
}

// Converts typed Pack and Unpack functions into byte-pointer lambdas by reinterpreting the image
// buffer as T. The buffer passed must therefore hold at least sizeof(T) bytes.
template <typename T>
WireCase Case(const char* name, Bytes image, Bytes wireBytes,
              int32_t (*pack)(const T&, uint8_t*, size_t),
              int32_t (*unpack)(T&, const uint8_t*, size_t))
{
    // The function pointers are captured by value, so the returned case stays usable after this
    // call returns.
    return {name, std::move(image), std::move(wireBytes),
            [pack](const uint8_t* record, uint8_t* out, size_t capacity) {
                return pack(*reinterpret_cast<const T*>(record), out, capacity);
            },
            [unpack](uint8_t* record, const uint8_t* in, size_t available) {
                return unpack(*reinterpret_cast<T*>(record), in, available);
            }};
}

// Two cases each for UserRecord and RiffRecord cover a variant with a further text or tag filled
// in. The Ready, GameServer and Slot cases build the image and the wire from the same arguments,
// so the two sides describe the same values.
std::vector<WireCase> WireCases()
{
    using namespace RecordWire;
    return {
        Case<UserRecord>("User", UserAImage(), UserAWire(), PackUserRecord, UnpackUserRecord),
        Case<UserRecord>("UserWithMachineName", UserBImage(), UserBWire(), PackUserRecord,
                         UnpackUserRecord),
        Case<LoginRecord>("Login", LoginImage(), LoginWire(), PackLoginRecord, UnpackLoginRecord),
        Case<CommChannelRecord>("CommChannel", ChannelImage(), ChannelWire(), PackCommChannelRecord,
                                UnpackCommChannelRecord),
        Case<RiffRecord>("Riff", RiffAImage(), RiffAWire(), PackRiffRecord, UnpackRiffRecord),
        Case<RiffRecord>("RiffWithTag", RiffBImage(), RiffBWire(), PackRiffRecord, UnpackRiffRecord),
        Case<ServerInfoRecord>("ServerInfo", ServerInfoImage(), ServerInfoWire(),
                               PackServerInfoRecord, UnpackServerInfoRecord),
        Case<ReadyRecord>("Ready", ReadyImage(5, 9, 1, 0), ReadyWire(5, 9, 1, 0), PackReadyRecord,
                          UnpackReadyRecord),
        Case<GameServerRecord>("GameServer", GameServerImage("host1", "eu", "10.1.2.3"),
                               GameServerWire("host1", "eu", "10.1.2.3"), PackGameServerRecord,
                               UnpackGameServerRecord),
        Case<SlotRecord>("Slot", SlotImage(1, 2, 3, 0x0405), SlotWire(1, 2, 3, 0x0405),
                         PackSlotRecord, UnpackSlotRecord),
    };
}

// Empty fixture: each test reads its case through GetParam.
class RecordWireForm : public ::testing::TestWithParam<WireCase> {};

// Packs the image and compares the result with the hand-written bytes, then repeats with too
// little room.
TEST_P(RecordWireForm, PacksToTheBytes)
{
    const WireCase& c = GetParam();
    // 512 bytes filled with 0xEE, so any byte the packer leaves unwritten within the returned
    // length shows up as a mismatch.
    Bytes out(512, 0xEE);
    const int32_t written = c.pack(c.image.data(), out.data(), out.size());
    // ASSERT before the resize: a -1 result would otherwise become a huge size_t.
    ASSERT_EQ(written, static_cast<int32_t>(c.wire.size()));
    out.resize(static_cast<size_t>(written));
    EXPECT_EQ(out, c.wire);
    // One byte less room than needed is refused.
    Bytes tight(c.wire.size() - 1);
    // A capacity of wire size minus one must return -1 rather than a shorter count.
    EXPECT_EQ(c.pack(c.image.data(), tight.data(), tight.size()), -1);
}

// Unpacks the wire into a poisoned record and compares the whole image, then retries with the
// input one byte short.
TEST_P(RecordWireForm, UnpacksToTheFields)
{
    const WireCase& c = GetParam();
    Bytes record(c.image.size(), 0xEE);  // the reader clears what the wire does not fill
    // The return value is the number of bytes consumed, which must be the whole wire.
    EXPECT_EQ(c.unpack(record.data(), c.wire.data(), c.wire.size()),
              static_cast<int32_t>(c.wire.size()));
    // The comparison covers padding too, so unpack must zero every byte the wire does not set, or
    // 0xEE remains.
    EXPECT_EQ(record, c.image);
    // The record's contents after this failed call are not checked.
    EXPECT_EQ(c.unpack(record.data(), c.wire.data(), c.wire.size() - 1), -1);
}

// The name generator gives listings such as Records/RecordWireForm.PacksToTheBytes/User.
INSTANTIATE_TEST_SUITE_P(Records, RecordWireForm, ::testing::ValuesIn(WireCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The packed size follows the text lengths, not the fixed 192-byte struct; UserA's texts give 94
// bytes.
TEST(SharedRecords, UserRecordWithShortTextsPacksTo94Bytes)
{
    Bytes out(256);
    const Bytes image = UserAImage();
    EXPECT_EQ(RecordWire::PackUserRecord(*reinterpret_cast<const UserRecord*>(image.data()),
                                         out.data(), out.size()),
              94);
}

}  // namespace
