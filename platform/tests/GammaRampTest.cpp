/*
 * Tests three parts of the gamma ramp code: resampling a 256-entry channel table to other sizes,
 * sending SetDeviceGammaRamp to an installed recording screen, and setting the ramp on every CRTC
 * of a virtual X display through RandR. The Xvfb test reads each CRTC's gamma back and compares it
 * with resampleGammaTable at that CRTC's own size. The values the setter writes must therefore
 * equal the resampled tables.
 */
#include "platform/GammaRamp.h"

#include <gtest/gtest.h>

#include "tests/peers/XvfbServer.h"

// Xlib's macros (None, Bool, Status) clash with names in the test framework: last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Builds a ramp from one curve: red is the curve, green is half of it and blue is its mirror
// (65535 minus it). The three channels differ, so a swapped channel shows up.
platform::GammaRamp rampOf(uint16_t (*entry)(int))
{
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        ramp.red[static_cast<size_t>(i)] = entry(i);
        ramp.green[static_cast<size_t>(i)] = static_cast<uint16_t>(entry(i) / 2);
        ramp.blue[static_cast<size_t>(i)] = static_cast<uint16_t>(65535 - entry(i));
    }
    return ramp;
}

uint16_t squared(int i)
{
    // A quadratic from 0 to 65535: i=0 gives 0, i=255 gives 65535, and i=128 gives
    // 16384*65535/65025 = 16512 after truncation. The int64_t keeps i*i*65535, up to about 4.26e9,
    // from overflowing int.
    return static_cast<uint16_t>(int64_t{i} * i * 65535 / (255 * 255));
}

TEST(GammaRamp, ResamplingKeepsEndsAndOrder)
{
    const platform::GammaRamp ramp = rampOf(squared);
    // Resampling to the table's own size of 256 must give the table back unchanged.
    EXPECT_EQ(platform::resampleGammaTable(ramp.red, 256), std::vector<uint16_t>(ramp.red.begin(), ramp.red.end()));
    for (size_t size : {2u, 17u, 1024u}) {
        SCOPED_TRACE(size);
        const auto table = platform::resampleGammaTable(ramp.red, size);
        ASSERT_EQ(table.size(), size);
        EXPECT_EQ(table.front(), 0);
        EXPECT_EQ(table.back(), 65535);
        for (size_t j = 1; j < size; ++j) EXPECT_LE(table[j - 1], table[j]);
    }
    // A one-entry table keeps only the first value, 0, and a size of zero gives an empty table.
    EXPECT_EQ(platform::resampleGammaTable(ramp.red, 1), std::vector<uint16_t>{0});
    EXPECT_TRUE(platform::resampleGammaTable(ramp.red, 0).empty());
}

TEST(GammaRamp, InstalledScreenRecordsTheRamp)
{
    platform::RecordingGammaScreen screen;
    platform::ScopedGammaScreen guard(screen);
    const platform::GammaRamp ramp = rampOf(squared);
    EXPECT_TRUE(platform::SetDeviceGammaRamp(ramp));
    // With accept cleared the screen refuses and SetDeviceGammaRamp returns false, yet the ramp is
    // still recorded, hence two entries.
    screen.accept = false;
    EXPECT_FALSE(platform::SetDeviceGammaRamp(ramp));
    ASSERT_EQ(screen.ramps.size(), 2u);
    EXPECT_EQ(screen.ramps[0], ramp);
}

TEST(GammaRamp, NoDisplayFailsQuietly)
{
    // No server is expected on display :9876, so the call must simply return false.
    EXPECT_FALSE(platform::setRandrGammaRamp(rampOf(squared), ":9876"));
}

TEST(GammaRamp, RandrSetsEveryCrtcOfAnXvfbDisplay)
{
    // Without the Xvfb program the test is skipped rather than failed.
    if (peers::XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    peers::XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const platform::GammaRamp ramp = rampOf(squared);
    ASSERT_TRUE(platform::setRandrGammaRamp(ramp, server.display().c_str()));

    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    for (int i = 0; i < resources->ncrtc; ++i) {
        const int size = XRRGetCrtcGammaSize(display, resources->crtcs[i]);
        ASSERT_GT(size, 0);
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, resources->crtcs[i]);
        ASSERT_NE(gamma, nullptr);
        const auto red = platform::resampleGammaTable(ramp.red, static_cast<size_t>(size));
        const auto green = platform::resampleGammaTable(ramp.green, static_cast<size_t>(size));
        const auto blue = platform::resampleGammaTable(ramp.blue, static_cast<size_t>(size));
        for (int k = 0; k < size; ++k) {
            EXPECT_EQ(gamma->red[k], red[static_cast<size_t>(k)]) << k;
            EXPECT_EQ(gamma->green[k], green[static_cast<size_t>(k)]) << k;
            EXPECT_EQ(gamma->blue[k], blue[static_cast<size_t>(k)]) << k;
        }
        XRRFreeGamma(gamma);
    }
    XRRFreeScreenResources(resources);
    XCloseDisplay(display);
}

}  // namespace
