/*
 * Sets the display gamma. An installed GammaScreen takes the ramp when there is one; otherwise
 * RandR applies it to every CRTC of the default screen. Each CRTC's gamma size may differ from
 * 256, so every channel is resampled by linear interpolation. While the X connection is used, a
 * scoped handler counts Xlib errors instead of letting the default handler end the process.
 */
#include "platform/GammaRamp.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cmath>

namespace platform {
namespace {

std::atomic<GammaScreen*> g_screen{nullptr};

// Xlib's default error handler ends the process; a refused request must only fail.
int g_xErrors = 0;
// Counts errors for the trap that is active. The count is a plain global reset by each trap.
int countError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

class ErrorTrap {
public:
    // Installs the counting handler for the trap's lifetime and restores the previous handler
    // afterwards.
    ErrorTrap() : m_previous(XSetErrorHandler(countError)) { g_xErrors = 0; }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    int (*m_previous)(Display*, XErrorEvent*);
};

}  // namespace

void setGammaScreen(GammaScreen* screen)
{
    g_screen.store(screen);
}

bool SetDeviceGammaRamp(const GammaRamp& ramp)
{
    if (GammaScreen* screen = g_screen.load()) return screen->setGammaRamp(ramp);
    return setRandrGammaRamp(ramp);
}

std::vector<uint16_t> resampleGammaTable(const std::array<uint16_t, 256>& table, size_t size)
{
    std::vector<uint16_t> out(size);
    // Size 0 yields an empty table, and size 1 takes the first entry alone.
    if (size == 1) out[0] = table[0];
    if (size < 2) return out;
    for (size_t j = 0; j < size; ++j) {
        // Spreads the output over 0..255. Example: size 1024, j 512 gives 127.62, so below is 127
        // and part is 0.62 between entries 127 and 128.
        const double position = static_cast<double>(j) * 255.0 / static_cast<double>(size - 1);
        const size_t below = static_cast<size_t>(position);
        // The last position is exactly 255; the clamp keeps `above` inside the table there.
        const size_t above = below < 255 ? below + 1 : 255;
        const double part = position - static_cast<double>(below);
        const double value = table[below] + (table[above] - table[below]) * part;
        out[j] = static_cast<uint16_t>(std::lround(value));
    }
    return out;
}

bool setRandrGammaRamp(const GammaRamp& ramp, const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    // No display means no ramp was set.
    if (!display) return false;
    bool anySet = false;
    {
        ErrorTrap trap;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Gamma per CRTC needs RandR 1.2.
        if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 2))) {
            const Window root = DefaultRootWindow(display);
            if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
                for (int i = 0; i < resources->ncrtc; ++i) {
                    const RRCrtc crtc = resources->crtcs[i];
                    const int size = XRRGetCrtcGammaSize(display, crtc);
                    // CRTCs that report no gamma size are skipped.
                    if (size <= 0) continue;
                    XRRCrtcGamma* gamma = XRRAllocGamma(size);
                    if (!gamma) continue;
                    const auto red = resampleGammaTable(ramp.red, static_cast<size_t>(size));
                    const auto green = resampleGammaTable(ramp.green, static_cast<size_t>(size));
                    const auto blue = resampleGammaTable(ramp.blue, static_cast<size_t>(size));
                    for (int k = 0; k < size; ++k) {
                        gamma->red[k] = red[static_cast<size_t>(k)];
                        gamma->green[k] = green[static_cast<size_t>(k)];
                        gamma->blue[k] = blue[static_cast<size_t>(k)];
                    }
                    const int before = g_xErrors;
                    XRRSetCrtcGamma(display, crtc, gamma);
                    // XSync waits for the server's answer, so an error for this CRTC is counted
                    // before the comparison.
                    XSync(display, False);
                    if (g_xErrors == before) anySet = true;
                    XRRFreeGamma(gamma);
                }
                XRRFreeScreenResources(resources);
            }
        }
        // Flushes any late errors while the counting handler is still installed.
        XSync(display, False);
    }
    XCloseDisplay(display);
    // True when at least one CRTC accepted the ramp.
    return anySet;
}

}  // namespace platform
