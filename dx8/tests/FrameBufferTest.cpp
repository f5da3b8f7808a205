/*
 * Exercises the driver's frame-buffer exports on the DrawTest fixture: choosing a window, clipping
 * and clearing, reading and writing rectangles, locking with host notifications, flipping while
 * locked, and recovering after device loss. installHost hands the driver a static HostCallbacks
 * through setstate 19. The callbacks record lock notifications and messages in static lists that
 * the tests read back. The loss tests put a FakeClock in place with platform::setClock and remove
 * it at the end. They script the device's cooperative-level results through the machine profile,
 * so waits and retries are counted in fake ticks.
 */
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dx8/Driver.h"
#include "dx8/tests/DrawFixture.h"
#include "platform/Clock.h"

namespace {

using namespace d3d8;
using quarve_test::DrawTest;
using quarve_test::recordedMessages;
using quarve_test::vertex;

using FrameBuffer = DrawTest;

// A function-local static, so the captureless lambda in installHost can reach it without a
// capture.
std::vector<int>& lockNotifications() {
    static std::vector<int> calls;
    return calls;
}

void installHost() {
    // Static, because the driver keeps the pointer passed through setstate 19 after installHost
    // returns. The list is emptied after the install, so each test sees only its own
    // notifications.
    static HostCallbacks host{};
    host.lockNotification = [](int locked) { lockNotifications().push_back(locked); };
    host.messageCallback = quarve_test::recordMessage;
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&host));
    lockNotifications().clear();
}

TEST_F(FrameBuffer, DepthWindowRefusesLocks) {
    // Selecting window 3 succeeds, getstate 59 reports it, and locking is refused. Ids 0, 1, 4, 7
    // and 8 are rejected. Window 2 can be locked, and a second unlock with nothing locked still
    // returns 1.
    EXPECT_EQ(QUARVE_window(3), 1);
    EXPECT_EQ(QUARVE_getstate(59), 3);
    EXPECT_EQ(QUARVE_lockwindow(), nullptr);
    for (int id : {0, 1, 4, 7, 8}) EXPECT_EQ(QUARVE_window(id), 0) << id;
    EXPECT_EQ(QUARVE_window(2), 1);
    ASSERT_NE(QUARVE_lockwindow(), nullptr);
    EXPECT_EQ(QUARVE_unlockwindow(0), 1);
    EXPECT_EQ(QUARVE_unlockwindow(0), 1);
}

TEST_F(FrameBuffer, WithoutDepthBufferThereIsNoDepthWindow) {
    // A third argument of 0 sets the mode without a depth buffer, after which window 3 can no
    // longer be chosen.
    ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 0), 1);
    EXPECT_EQ(QUARVE_window(3), 0);
}

TEST_F(FrameBuffer, ClipAndClear) {
    // State 3 is the colour that clearwindow uses. With clip (10,20,30,40), pixels (10,20) to
    // (29,39) change, while (30,39) and (9,20) stay 0, so x1 and y1 are exclusive.
    QUARVE_setstate(3, 0x112233);
    ASSERT_EQ(QUARVE_clip(10, 20, 30, 40), 1);
    ASSERT_EQ(QUARVE_clearwindow(), 1);
    EXPECT_EQ(pixel(10, 20), 0x112233u);
    EXPECT_EQ(pixel(29, 39), 0x112233u);
    EXPECT_EQ(pixel(30, 39), 0u);
    EXPECT_EQ(pixel(9, 20), 0u);
    // A clip draws only inside it.
    ScreenVertex a = vertex(0, 0, 0xFFFF0000u), b = vertex(100, 0, 0xFFFF0000u), c = vertex(0, 100, 0xFFFF0000u);
    ASSERT_EQ(QUARVE_drawtri(&a, &b, &c), 1);
    EXPECT_EQ(pixel(15, 25), 0xFF0000u);
    EXPECT_EQ(pixel(5, 5), 0u);

    // Each row clips, then reads the viewport back from the device. In the third row, x0 -20
    // clamps to 0 and x1 100 gives width 100, while y0 -10 clamps to 0 and y1 2000 clamps to 480.
    // The fourth row returns 0 and leaves the third row's viewport in place.
    struct Row {
        int x0, y0, x1, y1;
        int result;
        uint32_t viewport[4];
    } rows[] = {
        {0, 0, 0, 0, 1, {0, 0, 640, 480}},        // no clip: the whole target
        {50, 50, 10, 60, 1, {0, 0, 640, 480}},    // x1 < x0: no clip, not a wrapped size
        {-20, -10, 100, 2000, 1, {0, 0, 100, 480}},  // clamped to the target
        {700, 0, 800, 10, 0, {0, 0, 100, 480}},   // wholly off the target: nothing changes
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1);
        EXPECT_EQ(QUARVE_clip(r.x0, r.y0, r.x1, r.y1), r.result);
        Viewport v;
        device().GetViewport(&v);
        EXPECT_EQ(v.x, r.viewport[0]);
        EXPECT_EQ(v.y, r.viewport[1]);
        EXPECT_EQ(v.width, r.viewport[2]);
        EXPECT_EQ(v.height, r.viewport[3]);
    }
    // Resetting to no clip lets the clear reach both corners, (0,0) and (639,479).
    ASSERT_EQ(QUARVE_clip(0, 0, 0, 0), 1);
    QUARVE_setstate(3, 0x445566);
    ASSERT_EQ(QUARVE_clearwindow(), 1);
    EXPECT_EQ(pixel(0, 0), 0x445566u);
    EXPECT_EQ(pixel(639, 479), 0x445566u);
}

TEST_F(FrameBuffer, RectangleCopies) {
    std::vector<uint32_t> pattern(static_cast<std::size_t>(kWidth) * kHeight);
    // Only the low 24 bits of each pixel are compared, because the top byte of a read-back pixel
    // is not checked.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    ASSERT_EQ(QUARVE_writerect(0, 0, kWidth, kHeight, pattern.data()), 1);
    uint32_t buffer[8];
    // Without a pitch, the 4x2 read packs its rows tightly: buffer[0..3] is row 20 and
    // buffer[4..7] is row 21.
    ASSERT_EQ(QUARVE_readrect(10, 20, 4, 2, buffer), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[i] & 0xFFFFFF, pattern[20 * kWidth + 10 + i]);
        EXPECT_EQ(buffer[4 + i] & 0xFFFFFF, pattern[21 * kWidth + 10 + i]);
    }
    uint32_t pitched[2][6] = {};
    // A 24-byte pitch gives six pixels per row, so row 21 starts at pitched[1][0]. pitched[0][4]
    // lies past the 4-pixel width and stays 0.
    ASSERT_EQ(QUARVE_readrect_pitch(10, 20, 4, 2, pitched, 24), 1);
    EXPECT_EQ(pitched[1][0] & 0xFFFFFF, pattern[21 * kWidth + 10]);
    EXPECT_EQ(pitched[0][4], 0u);

    const uint32_t written[2] = {0xABCDEF, 0x123456};
    // With width 1 and a 4-byte pitch, the second source pixel goes to (100,101).
    ASSERT_EQ(QUARVE_writerect_pitch(100, 100, 1, 2, written, 4), 1);
    EXPECT_EQ(pixel(100, 101), 0x123456u);

    // Rectangles not wholly on the surface copy nothing and leave nothing locked.
    uint32_t untouched[4] = {7, 7, 7, 7};
    // In order, the cases are: a negative x, a right edge of 641, a bottom edge of 481, zero
    // width, negative height, and x at the int maximum, where x + width leaves the int range.
    const int outside[][4] = {{-1, 0, 2, 1}, {639, 0, 2, 1}, {0, 479, 1, 2}, {0, 0, 0, 1}, {0, 0, 1, -1},
                              {2147483647, 0, 1, 1}};
    for (const auto& o : outside) {
        EXPECT_EQ(QUARVE_readrect(o[0], o[1], o[2], o[3], untouched), 0);
        EXPECT_EQ(QUARVE_writerect(o[0], o[1], o[2], o[3], untouched), 0);
    }
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_FALSE(quarve::driver().locked);
    EXPECT_EQ(QUARVE_readrect(0, 0, 1, 1, nullptr), 0);
}

TEST_F(FrameBuffer, LockInfoAndNotifications) {
    installHost();
    LockInfo* info = QUARVE_lockwindow();
    ASSERT_NE(info, nullptr);
    // pixelKind 6 is what the lock reports for the fixture's mode. The pitch must hold at least 4
    // bytes per pixel. Unlocking clears bits, and the host hears 1 on lock and 0 on unlock.
    EXPECT_EQ(info->pixelKind, 6);
    EXPECT_EQ(info->width, kWidth);
    EXPECT_EQ(info->height, kHeight);
    EXPECT_GE(info->pitch, kWidth * 4);
    EXPECT_EQ(QUARVE_unlockwindow(0), 1);
    EXPECT_EQ(info->bits, nullptr);
    EXPECT_EQ(lockNotifications(), (std::vector<int>{1, 0}));
    // sync returns 0 for arguments 0, 1 and 2 alike. createwindow and getwindowtexture(8) return
    // 0, while destroywindow(8) returns 1.
    EXPECT_EQ(QUARVE_sync(0), 0);
    EXPECT_EQ(QUARVE_sync(2), 0);
    EXPECT_EQ(QUARVE_sync(1), 0);
    EXPECT_EQ(QUARVE_createwindow(64, 64, 6, 0), 0);
    EXPECT_EQ(QUARVE_getwindowtexture(8), 0);
    EXPECT_EQ(QUARVE_destroywindow(8), 1);
}

TEST_F(FrameBuffer, FlipWhileLockedRaisesOnceAndStillFlips) {
    installHost();
    QUARVE_setstate(3, 0x00FF00);
    ASSERT_EQ(QUARVE_clearwindow(), 1);
    // Flipping while locked sends one message, unlocks (the host hears 0), still presents once,
    // and shows the green clear on the front buffer. The second flip has no lock to report, so no
    // new message is added.
    ASSERT_NE(QUARVE_lockwindow(), nullptr);
    const int presents = device().presentCount();
    EXPECT_EQ(QUARVE_pageflip(), 1);
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].rfind("pageflip called while buffer was locked\n", 0), 0u);
    EXPECT_EQ(lockNotifications(), (std::vector<int>{1, 0}));
    EXPECT_FALSE(quarve::driver().locked);
    EXPECT_EQ(device().presentCount(), presents + 1);
    const std::vector<uint8_t> front = device().frontFrame();
    uint32_t first;
    std::memcpy(&first, front.data(), 4);
    EXPECT_EQ(first & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(QUARVE_pageflip(), 1);
    EXPECT_EQ(recordedMessages().size(), 1u);
}

// Scripted device loss on the fake clock.
struct LossCalls {
    // Static inline, so the captureless lambdas turned into function pointers by unary + can
    // record into them.
    static inline std::vector<int> pauses;
    static inline std::vector<uint32_t> idleTimes;
    static inline intptr_t idleContext = 0;
};

TEST_F(FrameBuffer, LostDeviceLoopRecoversEverything) {
    platform::FakeClock clock;
    platform::setClock(&clock);
    LossCalls::pauses.clear();
    LossCalls::idleTimes.clear();
    // State 420 takes the pause callback, 421 takes the idle callback, and 422 takes the context
    // value handed to the idle callback.
    QUARVE_setstate(420, reinterpret_cast<intptr_t>(+[](int usable) { LossCalls::pauses.push_back(usable); }));
    QUARVE_setstate(421, reinterpret_cast<intptr_t>(+[](intptr_t context) {
                        LossCalls::idleContext = context;
                        LossCalls::idleTimes.push_back(platform::clock().tickCount());
                    }));
    QUARVE_setstate(422, 77);

    // A blended, textured, depth-tested quad over a background.
    const TextureHandle texture = QUARVE_talloc(2, 2, 2, 4, 0);
    ASSERT_NE(texture, 0);
    uint8_t palette[1024] = {};
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);
        palette[4 * i + 1] = 0x40;
        palette[4 * i + 2] = static_cast<uint8_t>(255 - i);
        palette[4 * i + 3] = 0x80;
    }
    const uint8_t texels[4] = {10, 80, 160, 240};
    ASSERT_EQ(QUARVE_tupdate(texture, texels, palette), texture);
    // The near quad at depth 0.2 is drawn before the red band at 0.9 that lies behind it, so the
    // depth test must keep the band from covering the quad where they overlap.
    auto scene = [&] {
        QUARVE_setstate(3, 0x2040C0);
        EXPECT_EQ(QUARVE_clip(20, 20, 200, 200), 1);
        EXPECT_EQ(QUARVE_clearwindow(), 1);
        ScreenVertex near[4] = {vertex(50, 50, 0xFFFFFFFFu, 0, 0, 0.2f), vertex(60, 50, 0xFFFFFFFFu, 1, 0, 0.2f),
                                vertex(60, 60, 0xFFFFFFFFu, 1, 1, 0.2f), vertex(50, 60, 0xFFFFFFFFu, 0, 1, 0.2f)};
        ScreenVertex far[4] = {vertex(0, 40, 0xFFFF0000u, 0, 0, 0.9f), vertex(300, 40, 0xFFFF0000u, 1, 0, 0.9f),
                               vertex(300, 70, 0xFFFF0000u, 1, 1, 0.9f), vertex(0, 70, 0xFFFF0000u, 0, 1, 0.9f)};
        EXPECT_EQ(QUARVE_drawquad(&near[0], &near[1], &near[2], &near[3]), 1);
        EXPECT_EQ(QUARVE_settexture(0), 1);
        EXPECT_EQ(QUARVE_drawquad(&far[0], &far[1], &far[2], &far[3]), 1);
        EXPECT_EQ(QUARVE_settexture(texture), 1);
        return frame();
    };
    QUARVE_setstate(4, 1);
    QUARVE_setstate(10, 2);
    QUARVE_setstate(7, 0);
    ASSERT_EQ(QUARVE_settexture(texture), 1);
    float bump[4] = {0.5f, 0.25f, -0.25f, 0.5f};
    // State 0x10000 + 405 takes a pointer to four floats. The check after the loss finds bump[2],
    // -0.25, in stage 1's BumpEnvMat10.
    QUARVE_setstate(0x10000 + 405, reinterpret_cast<intptr_t>(bump));
    const std::vector<uint32_t> before = scene();
    // (55,55) lies inside the near quad and (100,45) only on the far band, so a difference between
    // them shows both quads were drawn.
    EXPECT_NE(before[55 * kWidth + 55] & 0xFFFFFF, before[45 * kWidth + 100] & 0xFFFFFF);  // something was drawn

    MachineProfile profile = machineProfile();
    // Three lost results then one not-reset result: the flip still returns 1. The pause callback
    // gets 0 then 1, and idle runs twice, ten fake ticks apart, with context 77.
    profile.cooperativeLevels = {kErrDeviceLost, kErrDeviceLost, kErrDeviceLost, kErrDeviceNotReset};
    setMachineProfile(profile);
    const uint32_t start = clock.tickCount();
    EXPECT_EQ(QUARVE_pageflip(), 1);
    EXPECT_EQ(LossCalls::pauses, (std::vector<int>{0, 1}));
    ASSERT_EQ(LossCalls::idleTimes.size(), 2u);
    EXPECT_EQ(LossCalls::idleTimes[0], start);
    EXPECT_EQ(LossCalls::idleTimes[1], start + 10);
    EXPECT_EQ(LossCalls::idleContext, 77);

    std::memset(bump, 0, sizeof bump);  // the host's copy is gone; the device keeps the matrix
    uint32_t bumpWord = 0;
    device().GetTextureStageState(1, TssBumpEnvMat10, &bumpWord);
    float bumpValue;
    std::memcpy(&bumpValue, &bumpWord, 4);
    EXPECT_EQ(bumpValue, -0.25f);
    // After recovery, the same scene must give the same pixels. Only the first five mismatches are
    // reported, so a wholly wrong frame does not flood the log.
    const std::vector<uint32_t> after = scene();
    int different = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((before[i] & 0xFFFFFF) == (after[i] & 0xFFFFFF)) continue;
        if (++different <= 5)
            ADD_FAILURE() << i % kWidth << "," << i / kWidth << ": " << std::hex << before[i] << " then " << after[i];
    }
    EXPECT_EQ(different, 0);
    EXPECT_EQ(QUARVE_pageflip(), 1);
    platform::setClock(nullptr);
}

}  // namespace

namespace {

TEST_F(FrameBuffer, WaitDeviceAsksFiveTimesAHundredMillisecondsApart) {
    platform::FakeClock clock;
    platform::setClock(&clock);
    // setstate 35 runs the wait. Lost, lost, not-reset waits 100 ms twice and succeeds. Five lost
    // results wait four times, 400 ms, and return 0. An empty script succeeds without waiting.
    struct Case {
        std::deque<HRESULT> levels;
        intptr_t result;
        uint32_t waited;
    } cases[] = {{{kErrDeviceLost, kErrDeviceLost, kErrDeviceNotReset}, 1, 200},
                 {{kErrDeviceLost, kErrDeviceLost, kErrDeviceLost, kErrDeviceLost, kErrDeviceLost}, 0, 400},
                 {{}, 1, 0}};
    for (const Case& c : cases) {
        MachineProfile profile = machineProfile();
        profile.cooperativeLevels = c.levels;
        setMachineProfile(profile);
        const uint32_t start = clock.tickCount();
        EXPECT_EQ(QUARVE_setstate(35, 1).value, c.result);
        EXPECT_EQ(clock.tickCount() - start, c.waited);
    }
    platform::setClock(nullptr);
}

}  // namespace
