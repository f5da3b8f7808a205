/*
 * Holds one gamma value, steps and clamps it for the up-down control, and formats it for the edit.
 * It turns the value into a 256-entry ramp with the same curve on all three channels, which
 * rampStep hands to the screen when OK or Apply is chosen.
 */
#include "tools/gammaset/GammaState.h"

#include <math.h>
#include <cstdio>

namespace gammaset {

void GammaState::deltaPos(int delta)
{
    // Zero and every negative delta count as up, and each call moves one step only: -5 takes 1.0
    // to 1.1.
    if (delta < 1) {
        m_gamma += 0.1f;
        if (m_gamma >= 2.5f) m_gamma = 2.5f;
    } else {
        m_gamma -= 0.1f;
        if (!(m_gamma > 0.5f)) m_gamma = 0.5f;
    }
}

GammaState::Outcome GammaState::command(int id)
{
    switch (id) {
        case IDOK:
            rampStep();
            return {true, IDOK};
        case IDC_APPLY:
            rampStep();
            return {};
        case IDCANCEL:
            return {true, IDCANCEL};
        default:
            return {};
    }
}

std::string GammaState::text() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(m_gamma));
    return buffer;
}

void GammaState::rampStep() const
{
    (void)platform::SetDeviceGammaRamp(rampFor(m_gamma));
}

platform::GammaRamp GammaState::rampFor(float gamma)
{
    // Single precision throughout, as the ramp has always been computed: at gamma 1.0
    // entry i comes out exactly i * 257.
    const float step = 1.0f / 255.0f;
    const float exponent = 1.0f / gamma;
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        const float v = powf(static_cast<float>(i) * step, exponent);
        // The product is truncated toward zero; at i = 255, v is 1 and the entry is 65535.
        const auto entry = static_cast<uint16_t>(v * 65535.0f);
        const auto k = static_cast<size_t>(i);
        ramp.red[k] = ramp.green[k] = ramp.blue[k] = entry;
    }
    return ramp;
}

}  // namespace gammaset
