/*
 * Tests texture records: allocation limits, palette numbering, upload layout, rectangle updates,
 * host allocators and handle checks. A handle is the address of a TextureRecord, so record() reads
 * its levels, stage, palette and device texture straight from it. Drawing tests bind a texture
 * with QUARVE_settexture, draw a sprite or quad and read back pixels through the fixture, which
 * ties the uploaded bytes to what the device samples. Several tests replace the machine profile
 * and run init and a mode set again to shrink memory, drop a format or pad surface rows.
 */
#include <cstring>
#include <vector>

#include "dx8/Driver.h"
#include "dx8/TextureRecord.h"
#include "dx8/tests/DrawFixture.h"

namespace {

using namespace d3d8;
using quarve_test::DrawTest;
using quarve_test::vertex;

using Textures = DrawTest;

// Meaningful only for live handles; any other value is still read as a record.
const quarve::TextureRecord& record(TextureHandle handle) { return *reinterpret_cast<const quarve::TextureRecord*>(handle); }

// Draws the texture 1:1 at (x, y) with point filtering.
void drawOneToOne(TextureHandle texture, int x, int y, int width, int height) {
    ASSERT_EQ(QUARVE_settexture(texture), 1);
    // Shifting by half a pixel puts each texel centre on a pixel centre, so point filtering maps
    // texels to pixels one to one. Callers set stage 0 filtering to point first.
    const float left = x - 0.5f, top = y - 0.5f;
    ScreenVertex a = vertex(left, top, 0xFFFFFFFFu, 0, 0), b = vertex(left + width, top + height, 0xFFFFFFFFu, 1, 1);
    ASSERT_EQ(QUARVE_drawsprite(&a, &b), 1);
}

TEST_F(Textures, AllocationEdgeCases) {
    // The last argument's low part is the extra level count and its high part is the stage. 0
    // gives one level, 0x20003 gives four levels on stage 2, and stage 9 ends up as 0.
    const TextureHandle one = QUARVE_talloc(256, 256, 4, 0, 0);
    ASSERT_NE(one, 0);
    EXPECT_EQ(record(one).levels, 1);
    EXPECT_EQ(record(one).texture->GetLevelCount(), 1u);
    const TextureHandle four = QUARVE_talloc(256, 256, 4, 0, 0x20003);
    ASSERT_NE(four, 0);
    EXPECT_EQ(record(four).texture->GetLevelCount(), 4u);
    EXPECT_EQ(record(four).stage, 2);
    EXPECT_EQ(record(QUARVE_talloc(8, 8, 3, 0, 0x90001)).stage, 0);
    // Formats 8 and 40 are refused, as are zero and negative sizes.
    EXPECT_EQ(QUARVE_talloc(8, 8, 8, 0, 0), 0);
    EXPECT_EQ(QUARVE_talloc(0, 8, 6, 0, 0), 0);
    EXPECT_EQ(QUARVE_talloc(8, -1, 6, 0, 0), 0);
    EXPECT_EQ(QUARVE_talloc(8, 8, 40, 0, 0), 0);
    EXPECT_EQ(QUARVE_tfree(one), 1);
    // A second free of the same handle answers 0, and so does an unknown handle.
    EXPECT_EQ(QUARVE_tfree(one), 0);
    EXPECT_EQ(QUARVE_tfree(12345), 0);
}

TEST_F(Textures, DxtNeedsTheFormatOnTheDevice) {
    // Restored so that the changed profile applies at the next init.
    QUARVE_restore();
    MachineProfile profile = defaultMachineProfile();
    profile.adapters[0].textureFormats.erase(FmtDxt1);
    setMachineProfile(profile);
    ASSERT_GT(QUARVE_init(), 0);
    ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 1), 1);
    // Format 12 is refused once the adapter lacks that format, while 13 still allocates.
    EXPECT_EQ(QUARVE_talloc(8, 8, 12, 0, 0), 0);
    EXPECT_NE(QUARVE_talloc(8, 8, 13, 0, 0), 0);
}

TEST_F(Textures, OutOfVideoMemoryLatchesUntilReset) {
    QUARVE_restore();
    MachineProfile profile = defaultMachineProfile();
    // 64 KiB of texture memory. A 64x64 texture at 4 bytes a texel takes 16 KiB and fits, while
    // 256x256 needs 256 KiB and fails.
    profile.adapters[0].textureMemory = 64 * 1024;
    setMachineProfile(profile);
    ASSERT_GT(QUARVE_init(), 0);
    ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 1), 1);
    EXPECT_NE(QUARVE_talloc(64, 64, 6, 0, 0), 0);
    EXPECT_EQ(QUARVE_talloc(256, 256, 6, 0, 0), 0);
    // After that failure even a tiny allocation is refused until QUARVE_treset.
    EXPECT_EQ(QUARVE_talloc(4, 4, 6, 0, 0), 0);  // latched
    EXPECT_EQ(QUARVE_treset(), 1);
    // State 55 reads 1 after the reset.
    EXPECT_EQ(QUARVE_getstate(55), 1);
    EXPECT_NE(QUARVE_talloc(4, 4, 6, 0, 0), 0);
}

TEST_F(Textures, PaletteNumbersLowestFirst) {
    // Format 2 with 4 as the fourth argument takes a palette. Numbers are handed out lowest free
    // first, so after freeing number 1 the next allocation reuses 1.
    const TextureHandle t0 = QUARVE_talloc(4, 4, 2, 4, 0), t1 = QUARVE_talloc(4, 4, 2, 4, 0),
                        t2 = QUARVE_talloc(4, 4, 2, 4, 0);
    EXPECT_EQ(record(t0).palette, 0u);
    EXPECT_EQ(record(t1).palette, 1u);
    EXPECT_EQ(record(t2).palette, 2u);
    // 0 as the fourth argument gives no palette.
    EXPECT_EQ(record(QUARVE_talloc(4, 4, 2, 0, 0)).palette, quarve::kNoPalette);
    ASSERT_EQ(QUARVE_tfree(t1), 1);
    EXPECT_EQ(record(QUARVE_talloc(4, 4, 2, 4, 0)).palette, 1u);
}

TEST_F(Textures, PalettesLastAcrossResetsAndRunOutCleanly) {
    uint8_t palette[1024] = {};
    const uint8_t texel = 0;
    // Two rounds of 10,000 palettised textures with a reset between: every one gets a
    // palette because the reset gives the numbers back.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10000; ++i) {
            const TextureHandle t = QUARVE_talloc(1, 1, 2, 4, 0);
            ASSERT_NE(t, 0);
            ASSERT_NE(record(t).palette, quarve::kNoPalette) << round << " " << i;
        }
        ASSERT_EQ(QUARVE_treset(), 1);
    }
    // After the second reset, 16384 palettised textures all get a number and the next does not.
    // The numbers run out at 16384, and a reset returns all of them.
    for (int i = 0; i < 16384; ++i) ASSERT_NE(record(QUARVE_talloc(1, 1, 2, 4, 0)).palette, quarve::kNoPalette);
    const TextureHandle without = QUARVE_talloc(1, 1, 2, 4, 0);
    ASSERT_NE(without, 0);
    EXPECT_EQ(record(without).palette, quarve::kNoPalette);
    // Without a palette number, an update that brings palette data is refused, while an update
    // without palette data succeeds.
    EXPECT_EQ(QUARVE_tupdate(without, &texel, palette), 0);
    EXPECT_EQ(QUARVE_tupdate(without, &texel, nullptr), without);
}

// Each format on a profile whose surface rows are padded: the upload reads packed rows,
// every level lands where it belongs, and the base level drawn 1:1 shows its texels.
TEST_F(Textures, UploadsReadPackedRowsOnPaddedSurfaces) {
    QUARVE_restore();
    MachineProfile profile = defaultMachineProfile();
    // Surface rows get 12 extra bytes, so the pitch differs from the packed row length and every
    // row after the first depends on the pitch being honoured.
    profile.pitchPadding = 12;
    setMachineProfile(profile);
    ASSERT_GT(QUARVE_init(), 0);
    ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 1), 1);
    // Transparency, alpha test, stage 0 filtering and mipmapping are set to 0 so draws show raw
    // texel colours.
    QUARVE_setstate(10, 0);
    QUARVE_setstate(36, 0);
    QUARVE_setstate(7, 0);
    QUARVE_setstate(11, 0);
    for (int id : {2, 3, 4, 5, 6, 7, 12, 13, 16, 17, 18}) {
        SCOPED_TRACE(id);
        const int size = 8;
        // A last argument of 2 gives three levels; format 2 also gets a palette.
        const TextureHandle t = QUARVE_talloc(size, size, id, id == 2 ? 4 : 0, 2);  // 8x8, 4x4, 2x2
        ASSERT_NE(t, 0);
        const quarve::TextureRecord& r = record(t);
        std::vector<std::vector<uint8_t>> levels;
        std::vector<uint8_t> packed;
        for (int level = 0; level < 3; ++level) {
            const int w = size >> level;
            // Block formats 12 and 13 count 4x4 blocks, with bytesPerPixel holding bytes per
            // block. An 8-wide level has 2x2 blocks, and a 2-wide level still has one.
            const bool blocks = id == 12 || id == 13;
            const std::size_t bytes = blocks ? static_cast<std::size_t>((w + 3) / 4) * ((w + 3) / 4) * r.bytesPerPixel
                                             : static_cast<std::size_t>(w) * w * r.bytesPerPixel;
            std::vector<uint8_t> data(bytes);
            // Bytes differ by position, level and format, so data written to the wrong level or
            // row fails the compare.
            for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + level * 31 + id);
            if (id == 6 || id == 3 || id == 7) {  // opaque, so the drawing shows colour only
                // Starts at the last byte of the first texel and steps one texel at a time, so
                // only that byte of each texel gets 0xF0 set.
                for (std::size_t i = r.bytesPerPixel - 1; i < bytes; i += r.bytesPerPixel) data[i] |= 0xF0;
            }
            // Levels are packed back to back, base level first, which is the layout the upload
            // reads.
            packed.insert(packed.end(), data.begin(), data.end());
            levels.push_back(std::move(data));
        }
        uint8_t palette[1024];
        for (int i = 0; i < 256; ++i) {
            palette[4 * i] = static_cast<uint8_t>(i);        // blue
            palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
            palette[4 * i + 2] = static_cast<uint8_t>(i * 3);
            palette[4 * i + 3] = 0xFF;
        }
        ASSERT_EQ(QUARVE_tupdate(t, packed.data(), id == 2 ? palette : nullptr), t);
        for (uint32_t level = 0; level < 3; ++level) {
            Direct3DSurface8* surface = r.texture->level(level);
            const bool blocks = id == 12 || id == 13;
            const int rows = blocks ? ((size >> level) + 3) / 4 : (size >> level);
            // Each row of the level is compared at its pitch offset on the surface against its
            // packed position.
            const std::size_t rowBytes = levels[level].size() / rows;
            for (int row = 0; row < rows; ++row)
                EXPECT_EQ(std::memcmp(surface->bits() + static_cast<std::size_t>(row) * surface->pitch(),
                                      levels[level].data() + row * rowBytes, rowBytes),
                          0)
                    << "level " << level << " row " << row;
        }
        if (id == 6) {
            // Level 1 drawn at half size with point mip selection shows its own texels.
            QUARVE_clearwindow();
            // Mipmap state 1 with a half-size draw makes the device sample level 1.
            QUARVE_setstate(11, 1);
            drawOneToOne(t, 200, 100, size / 2, size / 2);
            QUARVE_setstate(11, 0);
            for (int y = 0; y < size / 2; ++y)
                for (int x = 0; x < size / 2; ++x) {
                    const uint8_t* p = levels[1].data() + (static_cast<std::size_t>(y) * (size / 2) + x) * 4;
                    // Texels are stored blue, green, red, alpha, and the pixel is compared as
                    // 0xRRGGBB.
                    EXPECT_EQ(pixel(200 + x, 100 + y), static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0])
                        << "level 1 " << x << "," << y;
                }
        }
        if (id == 2 || id == 4 || id == 6) {
            QUARVE_clearwindow();
            drawOneToOne(t, 100, 100, size, size);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const uint8_t* p = levels[0].data() + (static_cast<std::size_t>(y) * size + x) * r.bytesPerPixel;
                    uint32_t expected;
                    if (id == 2) {
                        // Palette entries are four bytes in blue, green, red order, indexed by the
                        // texel byte.
                        expected = static_cast<uint32_t>(palette[4 * p[0] + 2]) << 16 | palette[4 * p[0] + 1] << 8 |
                                   palette[4 * p[0]];
                    } else if (id == 6) {
                        expected = static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
                    } else {
                        const uint32_t v = p[0] | p[1] << 8;
                        // A 16-bit texel split 5-6-5 and widened by repeating its top bits: red 31
                        // becomes 255 and red 16 becomes 132.
                        const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
                        expected = (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
                    }
                    EXPECT_EQ(pixel(100 + x, 100 + y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Textures, UpdateRectangleAndBlockHeader) {
    const TextureHandle t = QUARVE_talloc(8, 8, 6, 0, 1);
    ASSERT_NE(t, 0);
    const uint32_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A 2x2 rectangle at (2, 3) with a 16-byte source pitch, which is four texels per row. Row 3
    // gets pixels 0 and 1, and row 4 gets pixels 4 and 5.
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 2, 3, 2, 2, 16, 0), t);
    const Direct3DSurface8* surface = record(t).texture->level(0);
    const auto* row3 = reinterpret_cast<const uint32_t*>(surface->bits() + 3 * surface->pitch());
    const auto* row4 = reinterpret_cast<const uint32_t*>(surface->bits() + 4 * surface->pitch());
    EXPECT_EQ(row3[2], 1u);
    EXPECT_EQ(row3[3], 2u);
    EXPECT_EQ(row4[2], 5u);
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 7, 0, 2, 1, 8, 0), 0);  // x + w above the width
    // The last argument is the level. Level 1 is 4x4, so a 4x4 rectangle fits and a 5-wide one is
    // refused.
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 0, 0, 4, 4, 16, 1), t);
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 0, 0, 5, 1, 20, 1), 0);
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 0, 0, 1, 1, 4, 2), 0);  // no level 2
    // A negative x, a zero pitch and a null source are each refused.
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, -1, 0, 1, 1, 4, 0), 0);
    EXPECT_EQ(QUARVE_tupdaterect(t, pixels, nullptr, 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(QUARVE_tupdaterect(t, nullptr, nullptr, 0, 0, 1, 1, 4, 0), 0);

    const TextureHandle dxt = QUARVE_talloc(4, 4, 12, 0, 0);
    // Sixteen bytes for a one-block texture of format 12. The level receives only bytes 8 onwards,
    // so the first eight are read as a header.
    uint8_t data[16] = {0x1A, 0xFB, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(QUARVE_tupdate(dxt, data, nullptr), dxt);
    EXPECT_EQ(std::memcmp(record(dxt).texture->level(0)->bits(), data + 8, 8), 0);
}

// A host allocator that hands out one fixed block, so a freed record's address comes
// straight back, and counts what it does.
struct OneBlock {
    // Every allocation returns this one block, so a record that is freed and then allocated again
    // lands at the same address.
    alignas(16) static inline unsigned char block[256];
    static inline int allocations = 0, frees = 0;
    static void* allocate(std::size_t) {
        ++allocations;
        return block;
    }
    static void release(void*) { ++frees; }
};

TEST_F(Textures, FreeingUnbindsAndANewRecordAtTheSameAddressBinds) {
    OneBlock::allocations = OneBlock::frees = 0;
    // States 32 and 33 install the host allocate and release routines.
    QUARVE_setstate(32, reinterpret_cast<intptr_t>(&OneBlock::allocate));
    QUARVE_setstate(33, reinterpret_cast<intptr_t>(&OneBlock::release));
    QUARVE_setstate(7, 0);
    const uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const uint32_t blue[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    const TextureHandle first = QUARVE_talloc(2, 2, 6, 0, 0);
    ASSERT_EQ(QUARVE_tupdate(first, red, nullptr), first);
    drawOneToOne(first, 10, 10, 2, 2);
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);
    // The free must not leave it bound: the device would keep sampling a released texture.
    ASSERT_EQ(QUARVE_tfree(first), 1);
    // After the free, the bound texture state reads 0.
    EXPECT_EQ(QUARVE_getstate(1), 0);
    const TextureHandle second = QUARVE_talloc(2, 2, 6, 0, 0);
    ASSERT_EQ(second, first);  // same address
    ASSERT_EQ(QUARVE_tupdate(second, blue, nullptr), second);
    drawOneToOne(second, 20, 10, 2, 2);
    EXPECT_EQ(pixel(20, 10), 0x0000FFu);

    // The allocator pair changes: the record still goes back to the host's free.
    QUARVE_setstate(32, 0);
    // The pair is cleared after second was allocated, yet its free still goes through the host
    // release, which brings frees to 2.
    QUARVE_setstate(33, 0);
    ASSERT_EQ(QUARVE_tfree(second), 1);
    EXPECT_EQ(OneBlock::allocations, 2);
    EXPECT_EQ(OneBlock::frees, 2);
    // One of the pair alone is not used.
    QUARVE_setstate(32, reinterpret_cast<intptr_t>(&OneBlock::allocate));
    // With only allocate set, records come from elsewhere, and the block's allocation count stays
    // at 2.
    const TextureHandle heap = QUARVE_talloc(2, 2, 6, 0, 0);
    EXPECT_NE(heap, reinterpret_cast<TextureHandle>(OneBlock::block));
    EXPECT_EQ(QUARVE_tfree(heap), 1);
    EXPECT_EQ(OneBlock::allocations, 2);
}

TEST_F(Textures, HostHandlesAreCheckedAgainstLiveRecords) {
    const TextureHandle t = QUARVE_talloc(4, 4, 6, 0, 0);
    uint32_t pixels[16] = {};
    ASSERT_NE(t, 0);
    // 64 bytes past a live record is no live record, so every entry point refuses it.
    const TextureHandle bogus = t + 64;
    EXPECT_EQ(QUARVE_settexture(bogus), 0);
    EXPECT_EQ(QUARVE_tupdate(bogus, pixels, nullptr), 0);
    EXPECT_EQ(QUARVE_tupdaterect(bogus, pixels, nullptr, 0, 0, 1, 1, 4, 0), 0);
    EXPECT_EQ(QUARVE_setstate(430, bogus).status, 4);
    // State 433 takes a live handle and sets that record's stage to 3.
    EXPECT_EQ(QUARVE_setstate(433, t).status, 0);
    EXPECT_EQ(record(t).stage, 3);
    // A mode set frees every record: the old handle is refused from then on.
    ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 1), 1);
    // After the mode set, the old handle is refused by update, bind, state 1 and free alike.
    EXPECT_EQ(QUARVE_tupdate(t, pixels, nullptr), 0);
    EXPECT_EQ(QUARVE_settexture(t), 0);
    EXPECT_EQ(QUARVE_setstate(1, t).status, 4);
    EXPECT_EQ(QUARVE_tfree(t), 0);
}

}  // namespace
