/*
 * Checks GammaState without a window: the ramp's shape for several gammas, the arrow steps and
 * their limits, and which commands set a ramp and close the dialog. When Xvfb is installed, it
 * also checks that the ramp set by OK reaches a real X display through XRandR.
 */
#include "tools/gammaset/GammaState.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/peers/XvfbServer.h"

// Xlib's macros clash with names in the test framework: last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using gammaset::GammaState;

TEST(GammaState, RampAtOneIsTheIdentity)
{
    const platform::GammaRamp ramp = GammaState::rampFor(1.0f);
    for (size_t i = 0; i < 256; ++i) {
        // At gamma 1, entry 255 must be 255 * 257 = 65535, the full scale.
        EXPECT_EQ(ramp.red[i], i * 257) << i;
        EXPECT_EQ(ramp.green[i], i * 257) << i;
        EXPECT_EQ(ramp.blue[i], i * 257) << i;
    }
}

TEST(GammaState, RampsRunFromZeroToFullAndFollowThePowerCurve)
{
    for (float gamma : {0.5f, 0.7f, 0.9f, 1.3f, 1.8f, 2.2f, 2.5f}) {
        SCOPED_TRACE(gamma);
        const platform::GammaRamp ramp = GammaState::rampFor(gamma);
        EXPECT_EQ(ramp.red.front(), 0);
        EXPECT_EQ(ramp.red.back(), 65535);
        EXPECT_EQ(ramp.green, ramp.red);
        EXPECT_EQ(ramp.blue, ramp.red);
        for (size_t i = 1; i < 256; ++i) EXPECT_LE(ramp.red[i - 1], ramp.red[i]) << i;
        for (size_t i = 0; i < 256; ++i) {
            // The reference is computed in double precision; the float ramp may fall up to one
            // unit off it through rounding and truncation.
            const double reference = std::pow(static_cast<double>(i) / 255.0, 1.0 / static_cast<double>(gamma)) * 65535.0;
            EXPECT_NEAR(static_cast<double>(ramp.red[i]), reference, 1.0) << i;
        }
    }
}

TEST(GammaState, ArrowsStepByATenthAndStopAtTheLimits)
{
    struct Case {
        const char* what;
        std::vector<int> startDeltas;  // clicks that bring the gamma to the start
        int delta;                     // the clicked arrow
        std::vector<std::string> shown;
        float last;
    };
    // Ten up clicks bring the first case from 1.0 to 2.0; five more reach 2.5, and it stays there.
    // Going down, 0.5 is reached after five clicks.
    const std::vector<Case> cases{
        {"up from 2.0", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, -1,
         {"2.1", "2.2", "2.3", "2.4", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5"}, 2.5f},
        {"down from 1.0", {}, 1, {"0.9", "0.8", "0.7", "0.6", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}, 0.5f},
        {"any delta below 1 is up", {}, -5, {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2.0"}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GammaState state;
        state.initDialog();
        EXPECT_EQ(state.text(), "1.0");
        for (int d : c.startDeltas) state.deltaPos(d);
        std::vector<std::string> shown;
        for (int click = 0; click < 10; ++click) {
            state.deltaPos(c.delta);
            shown.push_back(state.text());
        }
        EXPECT_EQ(shown, c.shown);
        // Compared with a tolerance because the gamma is summed from float steps of 0.1.
        EXPECT_NEAR(state.gamma(), c.last, 1e-5);
    }
}

TEST(GammaState, OkSetsTheRampAndEndsApplyStaysCancelSetsNothing)
{
    platform::RecordingGammaScreen screen;
    platform::ScopedGammaScreen guard(screen);
    GammaState state;
    state.initDialog();
    state.deltaPos(-1);
    const GammaState::Outcome apply = state.command(gammaset::IDC_APPLY);
    EXPECT_FALSE(apply.close);
    // Apply must set exactly one ramp, the one for the raised gamma 1.1.
    ASSERT_EQ(screen.ramps.size(), 1u);
    EXPECT_EQ(screen.ramps[0], GammaState::rampFor(state.gamma()));
    // A refused ramp changes nothing for the dialog.
    screen.accept = false;
    const GammaState::Outcome ok = state.command(gammaset::IDOK);
    EXPECT_TRUE(ok.close);
    EXPECT_EQ(ok.result, 1);
    // OK still tries to set a ramp when the screen refuses it, and still closes with 1; Cancel
    // then adds none.
    EXPECT_EQ(screen.ramps.size(), 2u);
    const GammaState::Outcome cancel = state.command(gammaset::IDCANCEL);
    EXPECT_TRUE(cancel.close);
    EXPECT_EQ(cancel.result, 2);
    EXPECT_EQ(screen.ramps.size(), 2u);
}

TEST(GammaState, SetsTheRampOnAnXDisplay)
{
    if (peers::XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    peers::XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const char* saved = std::getenv("DISPLAY");
    // A copy, since setenv may overwrite what getenv's pointer points at.
    const std::string previous = saved ? saved : "";
    ::setenv("DISPLAY", server.display().c_str(), 1);
    GammaState state;
    state.initDialog();
    // Five clicks reach 0.5; the other three hold at the limit.
    for (int i = 0; i < 8; ++i) state.deltaPos(1);  // 0.5
    state.command(gammaset::IDOK);
    if (saved)
        ::setenv("DISPLAY", previous.c_str(), 1);
    else
        ::unsetenv("DISPLAY");

    // The display is opened by name, so restoring DISPLAY above does not change which server is
    // read.
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    // Only the first CRTC's red channel is compared; the ramp gives all three channels the same
    // values.
    XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, resources->crtcs[0]);
    ASSERT_NE(gamma, nullptr);
    ASSERT_EQ(gamma->size, 256);
    const platform::GammaRamp expected = GammaState::rampFor(0.5f);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(gamma->red[k], expected.red[static_cast<size_t>(k)]) << k;
    XRRFreeGamma(gamma);
    XRRFreeScreenResources(resources);
    XCloseDisplay(display);
}

}  // namespace
