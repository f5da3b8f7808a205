// A driver with a 640x480 32-bit mode and a depth buffer for the drawing, texture and
// frame-buffer tests, with helpers to build vertices and read pixels back through the
// driver's own rectangle copy.
#pragma once

#include <cstring>
#include <vector>

#include "dx8/Quarve.h"
#include "dx8/tests/DriverFixture.h"
#include "platform/d3d8/Direct3DDevice8.h"

namespace quarve_test {

inline ScreenVertex vertex(float x, float y, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0, float z = 0.5f,
                           float rhw = 1.0f) {
    return ScreenVertex{x, y, z, rhw, diffuse, 0, u, v};
}

inline uint32_t floatWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class DrawTest : public DriverTest {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_GT(QUARVE_init(), 0);
        ASSERT_EQ(QUARVE_setvideomode(kMode, 2, 1), 1);
        // Plain drawing: no blending, no alpha test, no depth test, no culling.
        QUARVE_setstate(10, 0);
        QUARVE_setstate(36, 0);
        QUARVE_setstate(4, 0);
        QUARVE_setstate(2, 0);
        QUARVE_setstate(3, 0);
        ASSERT_EQ(QUARVE_clearwindow(), 1);
    }

    d3d8::Direct3DDevice8& device() { return *quarve::driver().device; }

    // The back buffer as 32-bit pixels, read through QUARVE_readrect (which flushes).
    std::vector<uint32_t> frame() {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        EXPECT_EQ(QUARVE_readrect(0, 0, kWidth, kHeight, pixels.data()), 1);
        return pixels;
    }
    uint32_t pixel(int x, int y) {
        uint32_t value = 0;
        EXPECT_EQ(QUARVE_readrect(x, y, 1, 1, &value), 1);
        return value & 0xFFFFFF;
    }

    static constexpr int kMode = 7;  // 640x480, 32 bits
};

}  // namespace quarve_test
