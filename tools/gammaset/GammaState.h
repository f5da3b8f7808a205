// The state of the gamma dialog apart from its window: one gamma value moved by the
// up-down control in steps of 0.1 between 0.5 and 2.5, the ramp computed from it, and
// what each command does.
#pragma once

#include "platform/GammaRamp.h"

#include <string>

namespace gammaset {

// Dialog 101 and its controls.
inline constexpr int IDD_GAMMA = 101;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_APPLY = 1000;
inline constexpr int IDC_GAMMA_TEXT = 1002;
inline constexpr int IDC_SPIN = 1005;

class GammaState {
public:
    // What a command asks of the dialog: stay open, or end with a result.
    struct Outcome {
        bool close = false;
        int result = 0;
    };

    void initDialog() { m_gamma = 1.0f; }
    // The up-down control's change: below 1 (its up arrow) raises the gamma.
    void deltaPos(int delta);
    Outcome command(int id);

    float gamma() const { return m_gamma; }
    // The gamma as the edit shows it ("%.1f").
    std::string text() const;
    // Builds the ramp from the current gamma and sets it on the screen; a ramp the
    // display refuses is not reported.
    void rampStep() const;

    static platform::GammaRamp rampFor(float gamma);

private:
    float m_gamma = 1.0f;
};

}  // namespace gammaset
