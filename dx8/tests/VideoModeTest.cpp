/*
 * Tests the driver's video-mode handling through its exported QUARVE_ calls, run against a fake
 * machine. Each test builds a MachineProfile, installs it with setMachineProfile, calls
 * QUARVE_init, then sets modes and checks the DriverInfo from QUARVE_about and the device's
 * present parameters. QUARVE_restore returns 1 when it tears down an initialised driver and 0 when
 * there is nothing left to tear down. The host-thread tests pass a FakeHost as callbacks and
 * window through QUARVE_setstate before init. They clear FakeHost::handlers at the end so
 * registered handlers do not leak into later tests.
 */
#include <cstring>
#include <string>
#include <vector>

#include "dx8/Capabilities.h"
#include "dx8/Quarve.h"
#include "dx8/tests/DriverFixture.h"
#include "dx8/tests/FakeHost.h"
#include "platform/Clock.h"

namespace {

using namespace d3d8;
using quarve_test::DriverTest;
using quarve_test::FakeHost;
using quarve_test::ScopedEnvironment;

using VideoMode = DriverTest;

// This reads through driver().device, so it is only meaningful after a successful
// QUARVE_setvideomode; the failure tests show the device is null otherwise.
const PresentParameters& presented() { return quarve::driver().device->presentParameters(); }

// Every listed mode carries flags 1, while an empty slot has flags 0, which lets the tests tell
// the two apart.
void expectMode(const ModeEntry& e, int width, int height, int bpp, int kind) {
    EXPECT_EQ(e.width, width);
    EXPECT_EQ(e.height, height);
    EXPECT_EQ(e.bpp, bpp);
    EXPECT_EQ(e.pixelKind, kind);
    EXPECT_EQ(e.flags, 1);
}

// With the default adapter, 16-bit modes fill slots 1 to 5 and 32-bit modes fill slots 7 to 11,
// while slots 0 and 6 stay empty, giving a count of 12. Slot 8 is 800x600x32, and its buffer
// counts here, before any mode set, are 3 and 2.
TEST_F(VideoMode, DefaultAdapterFillsTheFixedSlotsAndListsTheRest) {
    ASSERT_EQ(QUARVE_init(), 1);
    const DriverInfo* info = QUARVE_about();
    EXPECT_EQ(info->modeCount, 12);
    EXPECT_EQ(info->modeTable[0].flags, 0);
    EXPECT_EQ(info->modeTable[6].flags, 0);
    expectMode(info->modeTable[1], 640, 480, 16, 4);
    expectMode(info->modeTable[5], 1600, 1200, 16, 4);
    expectMode(info->modeTable[7], 640, 480, 32, 6);
    expectMode(info->modeTable[8], 800, 600, 32, 6);
    expectMode(info->modeTable[11], 1600, 1200, 32, 6);
    EXPECT_EQ(info->modeTable[8].surfaceCount, 3);
    EXPECT_EQ(info->modeTable[8].colourBufferCount, 2);
    EXPECT_EQ(QUARVE_restore(), 1);
    EXPECT_EQ(QUARVE_restore(), 0);
}

// The table keeps only one 640x480x16 entry for the three refresh rates, and no entry narrower
// than 512. Adapter modes that are not in fixed slots follow from slot 8 onward in the order
// offered: 1152x864, then 800x600 X1R5G5B5 as kind 3, then the 32-bit run.
TEST_F(VideoMode, ModeTableEdgeCases) {
    MachineProfile profile = defaultMachineProfile();
    auto& modes = profile.adapters[0].modes;
    modes = {{640, 480, 60, FmtR5G6B5}, {640, 480, 75, FmtR5G6B5}, {640, 480, 85, FmtR5G6B5},
             {1152, 864, 60, FmtR5G6B5}, {320, 240, 60, FmtR5G6B5}, {511, 384, 60, FmtX8R8G8B8},
             {1152, 864, 75, FmtR5G6B5}, {800, 600, 60, FmtX1R5G5B5}, {800, 600, 60, FmtP8}};
    // These 260 extra modes overflow the 256-slot table: slots 10 to 255 hold 246 of them, so the
    // last kept width is 1000 + 245 = 1245.
    for (uint32_t i = 0; i < 260; ++i) modes.push_back({1000 + i, 700, 60, FmtX8R8G8B8});
    // Clearing QUARVE_DISPLAY for this scope keeps an outer setting from choosing another adapter.
    quarve_test::ScopedEnvironment none("QUARVE_DISPLAY", nullptr);
    setMachineProfile(profile);
    ASSERT_EQ(QUARVE_init(), 1);
    const DriverInfo* info = QUARVE_about();
    expectMode(info->modeTable[1], 640, 480, 16, 4);
    expectMode(info->modeTable[8], 1152, 864, 16, 4);
    expectMode(info->modeTable[9], 800, 600, 16, 3);
    expectMode(info->modeTable[10], 1000, 700, 32, 6);
    EXPECT_EQ(info->modeCount, 256);
    expectMode(info->modeTable[255], 1245, 700, 32, 6);  // the 246th listed mode; later ones are dropped
    for (int slot = 0; slot < 256; ++slot) EXPECT_TRUE(info->modeTable[slot].width == 0 || info->modeTable[slot].width >= 512);
}

// The loop tries a negative index, an index equal to the count (12), the two empty fixed slots 0
// and 6, and an index past the table. Each one still succeeds, falling back to 640x480 R5G6B5.
TEST_F(VideoMode, BadModeIndicesSet640x480In16Bits) {
    ASSERT_EQ(QUARVE_init(), 1);
    for (int index : {-1, 12, 0, 6, 300}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(QUARVE_setvideomode(index, 2, 0), 1);
        EXPECT_EQ(presented().backBufferWidth, 640u);
        EXPECT_EQ(presented().backBufferHeight, 480u);
        EXPECT_EQ(presented().backBufferFormat, FmtR5G6B5);
    }
    // A nonzero third argument turns on the automatic depth-stencil. Second argument 3 gives two
    // back buffers and raises slot 8's counts to 4 and 3. Five fallback sets in the loop plus this
    // one make the six counted below.
    ASSERT_EQ(QUARVE_setvideomode(8, 3, 1), 1);
    EXPECT_EQ(presented().backBufferWidth, 800u);
    EXPECT_EQ(presented().backBufferFormat, FmtX8R8G8B8);
    EXPECT_EQ(presented().backBufferCount, 2u);
    EXPECT_EQ(presented().swapEffect, static_cast<uint32_t>(SwapFlip));
    EXPECT_TRUE(presented().enableAutoDepthStencil);
    EXPECT_EQ(quarve::driver().device->behaviourFlags(), 0x24u);
    const DriverInfo* info = QUARVE_about();
    EXPECT_EQ(info->modeTable[8].surfaceCount, 4);
    EXPECT_EQ(info->modeTable[8].colourBufferCount, 3);
    EXPECT_EQ(QUARVE_getstate(62), 6);  // six mode sets so far
    EXPECT_EQ(quarve::driver().viewportWidth, 800);
    EXPECT_NE(quarve::driver().backBuffer, nullptr);
    EXPECT_NE(quarve::driver().depthSurface, nullptr);
    EXPECT_EQ(QUARVE_restore(), 1);
}

// The memory limit is 1,919,999 bytes. A double-buffered 800x600x16 needs 1,920,000 and does not
// fit, while 640x480x16 needs 1,228,800 and does. The appended 1152x864 mode lands in slot 12,
// after the default table's twelve entries.
TEST_F(VideoMode, OutOfVideoMemoryRetriesAtSmallerSizes) {
    MachineProfile profile = defaultMachineProfile();
    profile.adapters[0].modes.push_back({1152, 864, 60, FmtR5G6B5});
    // Room for a double-buffered 640x480x16 only (the vertex batch does not fit either).
    profile.adapters[0].frameBufferMemory = 800 * 600 * 2 * 2 - 1;
    setMachineProfile(profile);
    ASSERT_EQ(QUARVE_init(), 1);
    ASSERT_EQ(QUARVE_setvideomode(5, 1, 0), 1);
    EXPECT_EQ(presented().backBufferWidth, 640u);
    EXPECT_EQ(presented().backBufferHeight, 480u);
    ASSERT_EQ(QUARVE_about()->modeTable[12].width, 1152);
    // When this set fails, the driver is left with deviceReady false and no vertex batch, yet a
    // valid mode set afterwards brings it back.
    EXPECT_EQ(QUARVE_setvideomode(12, 1, 0), 0);  // no smaller size for 1152
    EXPECT_FALSE(quarve::driver().deviceReady);
    EXPECT_EQ(quarve::driver().vertexBatch, nullptr);
    EXPECT_EQ(QUARVE_setvideomode(1, 1, 0), 1);  // recovery
    EXPECT_TRUE(quarve::driver().deviceReady);
    EXPECT_EQ(QUARVE_restore(), 1);
}

// The third argument picks the depth request. With kind 1 at 16 bits, D16 is chosen first and
// D15S1 second. With kind 2 at 32 bits, D24S8 is chosen first and D16 second. Kind 0 asks for no
// depth format. Caps word 108/4 follows the stencil result.
TEST_F(VideoMode, DepthFormatChoice) {
    struct Case {
        const char* name;
        std::set<uint32_t> offered;
        int depthKind, bpp;
        Format expected;
        int depthBits;
        bool stencil;
    } cases[] = {
        {"32 bits, only D24S8", {FmtD24S8}, 2, 32, FmtD24S8, 32, true},
        {"16 bits prefers D16", {FmtD16, FmtD32}, 1, 16, FmtD16, 16, false},
        {"16 bits falls to D15S1", {FmtD15S1}, 1, 16, FmtD15S1, 16, true},
        {"32 bits falls to D16", {FmtD16, FmtD15S1}, 2, 32, FmtD16, 16, false},
        {"none requested", {FmtD16}, 0, 16, FmtUnknown, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case calls QUARVE_init again, so the driver is reset first to keep state from
        // carrying over between cases.
        quarve::resetDriver();
        MachineProfile profile = defaultMachineProfile();
        profile.adapters[0].depthFormats = c.offered;
        setMachineProfile(profile);
        ASSERT_EQ(QUARVE_init(), 1);
        // Slot 7 is the first 32-bit mode and slot 1 the first 16-bit mode.
        ASSERT_EQ(QUARVE_setvideomode(c.bpp == 32 ? 7 : 1, 2, c.depthKind), 1);
        const quarve::Driver& d = quarve::driver();
        EXPECT_EQ(d.depthFormat, c.expected);
        EXPECT_EQ(d.depthBits, c.depthBits);
        EXPECT_EQ(d.stencil, c.stencil);
        EXPECT_EQ(d.caps.word[108 / 4], c.stencil ? 1u : 0u);
        EXPECT_EQ(presented().autoDepthStencilFormat, c.expected);
    }
    quarve::resetDriver();
    MachineProfile none = defaultMachineProfile();
    none.adapters[0].depthFormats = {};
    setMachineProfile(none);
    ASSERT_EQ(QUARVE_init(), 1);
    // When depth is requested but the adapter offers no depth format, the mode set fails and no
    // device remains.
    EXPECT_EQ(QUARVE_setvideomode(1, 2, 1), 0);
    EXPECT_EQ(quarve::driver().device, nullptr);
}

// In windowed mode the requested size and depth are ignored and the back buffer takes the
// desktop's 1024x768 R5G6B5.
TEST_F(VideoMode, WindowedModeFollowsTheDesktop) {
    MachineProfile profile = defaultMachineProfile();
    profile.desktop = {1024, 768, 60, FmtR5G6B5};
    setMachineProfile(profile);
    FakeHost window(false);
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&window)));
    QUARVE_setstate(18, 1);
    ASSERT_EQ(QUARVE_init(), 1);
    ASSERT_EQ(QUARVE_setvideomode(11, 2, 0), 1);  // 1600x1200x32 asked
    EXPECT_EQ(presented().windowed, 1);
    EXPECT_EQ(presented().backBufferWidth, 1024u);
    EXPECT_EQ(presented().backBufferHeight, 768u);
    EXPECT_EQ(presented().backBufferFormat, FmtR5G6B5);
    EXPECT_EQ(QUARVE_restore(), 1);
}

// The first adapter offers only an X8R8G8B8 display format and is left out, so init reports two
// adapters out of three.
TEST_F(VideoMode, AdapterSelection) {
    MachineProfile profile = defaultMachineProfile();
    AdapterProfile unusable = defaultAdapterProfile();
    unusable.description = "Unusable card";
    unusable.displayFormats = {FmtX8R8G8B8};
    AdapterProfile second = defaultAdapterProfile();
    second.description = "Second card";
    second.vendorId = 0x10DE;
    second.deviceId = 0x002A;
    second.modes = {{640, 480, 60, FmtR5G6B5}, {1152, 864, 60, FmtR5G6B5}};
    profile.adapters = {unusable, defaultAdapterProfile(), second};
    setMachineProfile(profile);
    ScopedEnvironment none("QUARVE_DISPLAY", nullptr);

    ASSERT_EQ(QUARVE_init(), 2);
    // The first selection sticks: an out-of-range index picks the first usable adapter, which is
    // Direct3D ordinal 1, and later calls until restore do not change it.
    EXPECT_EQ(QUARVE_selectdisplay(7), 1);  // out of range: the first usable adapter
    EXPECT_STREQ(QUARVE_about()->adapterName, "Software rasteriser adapter");
    EXPECT_EQ(QUARVE_selectdisplay(1), 1);  // later calls change nothing
    EXPECT_STREQ(QUARVE_about()->adapterName, "Software rasteriser adapter");
    ASSERT_EQ(QUARVE_setvideomode(1, 2, 0), 1);
    EXPECT_EQ(quarve::driver().device->adapter(), 1u);
    EXPECT_EQ(QUARVE_restore(), 1);

    // After restore the selection is open again; name index 1 is Direct3D ordinal 2.
    ASSERT_EQ(QUARVE_init(), 2);
    EXPECT_EQ(QUARVE_selectdisplay(1), 1);
    EXPECT_STREQ(QUARVE_about()->adapterName, "Second card");
    // The second card offers only 640x480 and 1152x864 at 16 bits, so 1152x864 is the first mode
    // past the fixed slots and lands in slot 8.
    EXPECT_EQ(QUARVE_about()->modeTable[8].width, 1152);
    ASSERT_EQ(QUARVE_setvideomode(8, 2, 0), 1);
    EXPECT_EQ(quarve::driver().device->adapter(), 2u);
    EXPECT_EQ(quarve::driver().cardClass, 16);
    EXPECT_EQ(QUARVE_about()->numStages, 2);
    EXPECT_EQ(QUARVE_restore(), 1);

    // QUARVE_DISPLAY picks the adapter once a host window is known.
    ScopedEnvironment display("QUARVE_DISPLAY", "1");
    // Once a host window is set, the QUARVE_DISPLAY value wins over the index passed, so index 0
    // still selects the second card.
    FakeHost window(false);
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&window)));
    ASSERT_EQ(QUARVE_init(), 2);
    EXPECT_EQ(QUARVE_selectdisplay(0), 1);
    EXPECT_STREQ(QUARVE_about()->adapterName, "Second card");
    EXPECT_EQ(QUARVE_restore(), 1);
}

// Each vendor:device pair maps to a card class, a texture stage count and whether caps word 44/4
// is set. Class 21 is the only one in the table that sets word 116/4 and clears the guard-band
// word 176/4.
TEST_F(VideoMode, CardClassesAndTheirEffects) {
    struct Case {
        uint32_t vendor, device;
        int cardClass, stages;
        bool wFog;
    } cases[] = {
        {0x1002, 0x474C, 0, 2, true},   {0x1002, 0x474D, 14, 1, false}, {0x1002, 0x50FF, 0, 2, true},
        {0x1002, 0x50FE, 15, 2, false}, {0x1002, 0x4C48, 0, 2, true},   {0x10DE, 0x002A, 16, 2, true},
        {0x5333, 0x9102, 21, 2, true},  {0x104C, 0x3D07, 1, 1, false},  {0x121A, 0x0005, 22, 2, true},
        {0x8086, 0x7800, 20, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
        EXPECT_EQ(quarve::cardClassOf(c.vendor, c.device), c.cardClass);
        quarve::resetDriver();
        MachineProfile profile = defaultMachineProfile();
        profile.adapters[0].vendorId = c.vendor;
        profile.adapters[0].deviceId = c.device;
        setMachineProfile(profile);
        ASSERT_EQ(QUARVE_init(), 1);
        ASSERT_EQ(QUARVE_setvideomode(1, 2, 0), 1);
        const DriverInfo* info = QUARVE_about();
        EXPECT_EQ(info->subtype, c.cardClass);
        EXPECT_EQ(info->numStages, c.stages);
        const quarve::Driver& d = quarve::driver();
        EXPECT_EQ(d.caps.word[44 / 4] != 0, c.wFog);
        EXPECT_EQ(d.caps.word[116 / 4], c.cardClass == 21 ? 1u : 0u);
        const bool guardBand = d.caps.word[176 / 4] != 0;
        EXPECT_EQ(guardBand, c.cardClass != 21);
    }
    // DX8_subtype changes only the subtype that QUARVE_about reports. The driver's own cardClass
    // stays at 20, left by the last case.
    ScopedEnvironment subtype("DX8_subtype", "7");
    EXPECT_EQ(QUARVE_about()->subtype, 7);
    EXPECT_EQ(quarve::driver().cardClass, 20);
}

// Dxt1 is removed and the square and power-of-two texture caps are added to check how the
// description reacts. The format table has 34 entries, and only the listed ids are 1.
TEST_F(VideoMode, DescriptionAfterTheFirstModeSet) {
    MachineProfile profile = defaultMachineProfile();
    profile.adapters[0].textureFormats.erase(FmtDxt1);
    profile.adapters[0].caps.textureCaps |= PtexPow2 | PtexSquareOnly;
    profile.adapters[0].caps.devCaps |= DevCapsSeparateTextureMemories;
    setMachineProfile(profile);
    ASSERT_EQ(QUARVE_init(), 1);
    ASSERT_EQ(QUARVE_setvideomode(1, 2, 0), 1);
    const DriverInfo* info = QUARVE_about();
    EXPECT_EQ(info->textureWidthMax, 2048);
    EXPECT_EQ(info->textureHeightMax, 2048);
    EXPECT_EQ(info->flags & (kInfoTextureSquare | kInfoTextureWidthPowerOf2 | kInfoTextureHeightPowerOf2),
              kInfoTextureSquare | kInfoTextureWidthPowerOf2 | kInfoTextureHeightPowerOf2);
    const int supported[] = {2, 3, 4, 5, 6, 7, 13, 16, 17, 18};
    int expected[34] = {};
    for (int id : supported) expected[id] = 1;
    for (int k = 0; k < 34; ++k) EXPECT_EQ(info->formatTable[k], expected[k]) << k;
    // With separate texture memories the texture size is split: 32 MiB becomes 16 MiB.
    EXPECT_EQ(info->textureRamSize, (32 << 20) / 2);  // two texture units with memories of their own
    EXPECT_STREQ(info->adapterName, "");  // nothing selected yet
    EXPECT_EQ(QUARVE_restore(), 1);
}

// This host pumps on its own, so a mode set posted to it runs on the host thread and the caller
// gets the handler's result back. Init must have registered the mode-set handler first.
TEST_F(VideoMode, CrossThreadModeSetAndRestoreRunOnTheHostThread) {
    FakeHost host(true);
    HostCallbacks callbacks = host.callbacks();
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&callbacks));
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&host)));
    ASSERT_EQ(QUARVE_init(), 1);
    ASSERT_EQ(FakeHost::handlers().count(kModeSetMessage), 1u);
    EXPECT_EQ(QUARVE_setvideomode(3, 2, 1), 1);
    EXPECT_EQ(host.frontRequests(), 1);
    ASSERT_NE(quarve::driver().device, nullptr);
    EXPECT_EQ(presented().backBufferWidth, 1024u);
    EXPECT_EQ(presented().deviceWindow, &host);
    EXPECT_EQ(QUARVE_getstate(62), 1);
    EXPECT_EQ(QUARVE_setvideomode(2, 2, 1), 1);  // a reset on the host thread
    EXPECT_EQ(presented().backBufferWidth, 800u);
    EXPECT_EQ(QUARVE_restore(), 1);
    EXPECT_EQ(quarve::driver().device, nullptr);
    EXPECT_EQ(QUARVE_restore(), 0);
    FakeHost::handlers().clear();
}

// Waits on this clock advance it, so the ten-second timeout passes at once. The request that timed
// out stays queued on the host, which never pumps unless told to.
TEST_F(VideoMode, HungHostTimesOutAndItsLateHandlersChangeNothing) {
    platform::FakeClock clock;
    clock.setWaitsAdvance(true);
    platform::setClock(&clock);
    FakeHost host(false);  // never pumps on its own
    HostCallbacks callbacks = host.callbacks();
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&callbacks));
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&host)));
    ASSERT_EQ(QUARVE_init(), 1);

    // The mode set fails only after at least 10000 ticks have passed, and no device is created.
    const uint32_t start = clock.tickCount();
    EXPECT_EQ(QUARVE_setvideomode(3, 2, 0), 0);
    EXPECT_GE(clock.tickCount() - start, 10000u);
    EXPECT_EQ(quarve::driver().device, nullptr);
    ASSERT_EQ(host.queued(), 1u);
    EXPECT_EQ(host.pumpOne(), 0);  // the late handler skips the abandoned request
    EXPECT_EQ(quarve::driver().device, nullptr);

    // Restore times out too and runs on the caller's thread; its late message is stale.
    EXPECT_EQ(QUARVE_restore(), 1);
    EXPECT_EQ(host.pumpOne(), 0);
    EXPECT_EQ(QUARVE_restore(), 0);

    // A post the window refuses fails at once, without waiting.
    ASSERT_EQ(QUARVE_init(), 1);
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&callbacks));
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&host)));
    host.refusePosts();
    const uint32_t before = clock.tickCount();
    EXPECT_EQ(QUARVE_setvideomode(3, 2, 0), 0);
    EXPECT_EQ(clock.tickCount(), before);
    // Putting the real clock back stops the fake from affecting later tests.
    platform::setClock(nullptr);
    FakeHost::handlers().clear();
}

// The failure happens inside the host-thread handler and its 0 reaches the caller. Restore still
// returns 1 because init itself succeeded.
TEST_F(VideoMode, HandlerFailureIsReportedToTheCaller) {
    MachineProfile profile = defaultMachineProfile();
    profile.adapters[0].depthFormats = {};
    setMachineProfile(profile);
    FakeHost host(true);
    HostCallbacks callbacks = host.callbacks();
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&callbacks));
    QUARVE_setstate(25, reinterpret_cast<intptr_t>(static_cast<platform::HWND>(&host)));
    ASSERT_EQ(QUARVE_init(), 1);
    EXPECT_EQ(QUARVE_setvideomode(1, 2, 1), 0);  // no depth format: the handler fails
    EXPECT_EQ(quarve::driver().device, nullptr);
    EXPECT_EQ(QUARVE_restore(), 1);
    FakeHost::handlers().clear();
}

// Without Direct3D, init fails and both restore and mode set then return 0.
TEST_F(VideoMode, InitWithoutDirect3D) {
    MachineProfile profile = defaultMachineProfile();
    profile.direct3dAvailable = false;
    setMachineProfile(profile);
    EXPECT_EQ(QUARVE_init(), 0);
    EXPECT_EQ(QUARVE_restore(), 0);
    EXPECT_EQ(QUARVE_setvideomode(1, 2, 0), 0);
}

}  // namespace
