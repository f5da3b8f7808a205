// The screen's gamma ramp, in the shape of SetDeviceGammaRamp: three tables of 256
// 16-bit entries (red, green, blue). Backends: X11 RandR where a display opens (every
// CRTC of the screen, the ramp resampled to the CRTC's own gamma size), none without a
// display (the call fails and says nothing), and a recording fake that tests install.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct GammaRamp {
    std::array<uint16_t, 256> red{};
    std::array<uint16_t, 256> green{};
    std::array<uint16_t, 256> blue{};
    bool operator==(const GammaRamp&) const = default;
};

class GammaScreen {
public:
    virtual ~GammaScreen() = default;
    // True when the display took the ramp.
    virtual bool setGammaRamp(const GammaRamp& ramp) = 0;
};

// Sets the ramp on the installed screen, else on the X display named by $DISPLAY.
bool SetDeviceGammaRamp(const GammaRamp& ramp);
// Installs a screen for the process (not owned); nullptr returns to the display's.
void setGammaScreen(GammaScreen* screen);

// The RandR backend on the given display (null: $DISPLAY). False when no display opens,
// the display has no RandR, or no CRTC took the ramp. Xlib's error handler is replaced
// while it runs, so call it from one thread at a time.
bool setRandrGammaRamp(const GammaRamp& ramp, const char* displayName = nullptr);

// One 256-entry table stretched or shrunk to `size` entries by linear interpolation.
std::vector<uint16_t> resampleGammaTable(const std::array<uint16_t, 256>& table, size_t size);

// Records every ramp; `accept` is what it answers.
class RecordingGammaScreen : public GammaScreen {
public:
    bool setGammaRamp(const GammaRamp& ramp) override
    {
        ramps.push_back(ramp);
        return accept;
    }
    std::vector<GammaRamp> ramps;
    bool accept = true;
};

// Installs a screen for the lifetime of the guard.
class ScopedGammaScreen {
public:
    explicit ScopedGammaScreen(GammaScreen& screen) { setGammaScreen(&screen); }
    ~ScopedGammaScreen() { setGammaScreen(nullptr); }
    ScopedGammaScreen(const ScopedGammaScreen&) = delete;
    ScopedGammaScreen& operator=(const ScopedGammaScreen&) = delete;
};

}  // namespace platform
