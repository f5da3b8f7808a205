/*
 * Checks each fill and copy routine in quarve's fast memory code against what memset and memcpy
 * would produce. Every variant writes into an Area: a 64-byte-aligned buffer with 64 guard bytes
 * on each side. Each test checks the bytes written and also that no byte outside the target range
 * changed. The tests sweep every start offset 0 to 31 with lengths 0 to 300, then sizes of several
 * megabytes with odd tails, then how a fill's 32-bit pattern lands on unaligned heads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dx8/FastMemory.h"

namespace {

struct NamedFill {
    const char* name;
    quarve::FillRoutine routine;
};
struct NamedCopy {
    const char* name;
    quarve::CopyRoutine routine;
};
// The tables let each loop run every variant in turn, and SCOPED_TRACE names the variant that
// fails.
const NamedFill kFills[] = {{"plain", quarve::plainFill}, {"mmx", quarve::mmxFill}, {"sse", quarve::sseFill}};
const NamedCopy kCopies[] = {{"plain", quarve::plainCopy},
                             {"floating point", quarve::floatingPointCopy},
                             {"mmx", quarve::mmxCopy},
                             {"sse", quarve::sseCopy}};

constexpr std::size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A 64-byte aligned area with guard bytes around the room under test.
struct Area {
    // The extra 64 bytes leave room to move `start` up to a 64-byte boundary without using guard
    // bytes. If base % 64 is 10, start is 54. If it is 0, the outer % 64 keeps start at 0.
    explicit Area(std::size_t room) : bytes(room + 2 * kGuard + 64, kGuardByte) {
        const auto base = reinterpret_cast<uintptr_t>(bytes.data());
        start = static_cast<std::size_t>((64 - base % 64) % 64);
    }
    // at(0) is always 64-byte aligned, so `offset` alone sets how far the target is misaligned.
    uint8_t* at(std::size_t offset) { return bytes.data() + start + kGuard + offset; }
    // True when nothing outside [offset, offset + length) differs from the guard byte.
    bool guardsIntact(std::size_t offset, std::size_t length) const {
        // lo and hi are indices into the whole vector, so the alignment slack before `start` and
        // the tail after the room are checked too.
        const std::size_t lo = start + kGuard + offset, hi = lo + length;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if ((i < lo || i >= hi) && bytes[i] != kGuardByte) return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    std::size_t start = 0;
};

TEST(FastMemory, FillsMatchMemsetForEveryOffsetAndLength) {
    for (const NamedFill& fill : kFills) {
        SCOPED_TRACE(fill.name);
        for (std::size_t offset = 0; offset < 32; ++offset) {
            for (std::size_t length = 0; length <= 300; ++length) {
                // 332 bytes hold the largest case: offset 31 plus length 300 ends at byte 331.
                Area area(332);
                // Every byte of 0x3C3C3C3C is the same, so any mix of byte, word or vector stores
                // must leave 0x3C everywhere.
                fill.routine(area.at(offset), 0x3C3C3C3Cu, length);
                bool ok = area.guardsIntact(offset, length);
                for (std::size_t i = 0; ok && i < length; ++i) ok = area.at(offset)[i] == 0x3C;
                ASSERT_TRUE(ok) << "offset " << offset << " length " << length;
            }
        }
    }
}

TEST(FastMemory, CopiesMatchTheSourceForEveryOffsetAndLength) {
    std::vector<uint8_t> source(400);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const NamedCopy& copy : kCopies) {
        SCOPED_TRACE(copy.name);
        for (std::size_t offset = 0; offset < 32; ++offset) {
            for (std::size_t length = 0; length <= 300; ++length) {
                Area area(332);
                // The source runs at a different alignment from the destination.
                const uint8_t* from = source.data() + (offset * 5) % 37;
                copy.routine(area.at(offset), from, length);
                ASSERT_TRUE(area.guardsIntact(offset, length)) << "offset " << offset << " length " << length;
                ASSERT_EQ(std::memcmp(area.at(offset), from, length), 0) << "offset " << offset << " length " << length;
            }
        }
    }
}

TEST(FastMemory, LargeAreasTakeTheWideAndStreamingPaths) {
    const std::size_t sizes[] = {64 * 1024 + 3, 1024 * 1024 + 17, 3 * 1024 * 1024 + 5};
    for (std::size_t size : sizes) {
        std::vector<uint8_t> source(size);
        for (std::size_t i = 0; i < size; ++i) source[i] = static_cast<uint8_t>(i ^ (i >> 9));
        for (const NamedCopy& copy : kCopies) {
            SCOPED_TRACE(copy.name);
            Area area(size + 8);
            // Both sides are misaligned: the destination at +5 and the source at +1. The size - 1
            // bytes fit, since 5 + size - 1 is less than size + 8.
            copy.routine(area.at(5), source.data() + 1, size - 1);
            ASSERT_TRUE(area.guardsIntact(5, size - 1));
            ASSERT_EQ(std::memcmp(area.at(5), source.data() + 1, size - 1), 0) << size;
        }
        for (const NamedFill& fill : kFills) {
            SCOPED_TRACE(fill.name);
            Area area(size + 8);
            fill.routine(area.at(3), 0, size);
            ASSERT_TRUE(area.guardsIntact(3, size));
            std::vector<uint8_t> zeros(size, 0);
            ASSERT_EQ(std::memcmp(area.at(3), zeros.data(), size), 0) << size;
        }
    }
}

TEST(FastMemory, UnalignedHeadAndTailStoreThePatternsLowBytes) {
    for (const NamedFill& fill : kFills) {
        SCOPED_TRACE(fill.name);
        // Three bytes at an odd address: one byte, then one 16-bit word.
        for (std::size_t offset : {1u, 3u, 5u, 7u}) {
            Area area(16);
            fill.routine(area.at(offset), 0x44332211u, 3);
            EXPECT_EQ(area.at(offset)[0], 0x11);
            EXPECT_EQ(area.at(offset)[1], 0x11);
            EXPECT_EQ(area.at(offset)[2], 0x22);
            EXPECT_TRUE(area.guardsIntact(offset, 3));
        }
        // Aligned words carry the whole pattern.
        Area area(64);
        fill.routine(area.at(0), 0x44332211u, 64);
        for (std::size_t i = 0; i < 64; i += 4) {
            uint32_t word;
            std::memcpy(&word, area.at(i), 4);
            ASSERT_EQ(word, 0x44332211u) << i;
        }
        Area nothing(8);
        // A zero length must write nothing, even with an all-ones pattern that would show any
        // stray store.
        fill.routine(nothing.at(1), 0xFFFFFFFFu, 0);
        EXPECT_TRUE(nothing.guardsIntact(1, 0));
    }
}

}  // namespace
