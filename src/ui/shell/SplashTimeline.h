#pragma once

#include <array>

namespace quorvi::ui {

// The splash screen's animation as a function of the time since it appeared: the logo
// springs in, the title fades in from 0.5 s, the loading group from 1.0 s, and from 1.0 s
// the three dots pulse (0.2 s apart) and the spinner turns once per second.
struct SplashFrame {
    double logoScale = 0.8;
    double logoOpacity = 0.0;
    double titleOpacity = 0.0;
    double loadingOpacity = 0.0;
    std::array<double, 3> dotOpacity{0.3, 0.3, 0.3};
    double spinnerRotation = 0.0; // degrees, clockwise
};

SplashFrame splashFrameAt(double seconds);

} // namespace quorvi::ui
