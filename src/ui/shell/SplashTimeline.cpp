#include "ui/shell/SplashTimeline.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>

namespace quorvi::ui {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A damped spring from 0 to 1 with the given response (period) and damping fraction.
double spring(double t, double response, double damping)
{
    if (t <= 0)
        return 0;
    const double omega = 2 * kPi / response;
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

double progress(double t, double delay, double duration)
{
    return std::clamp((t - delay) / duration, 0.0, 1.0);
}

double easeOut(double p)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(p);
}

double easeInOut(double p)
{
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    return curve.valueForProgress(p);
}
} // namespace

SplashFrame splashFrameAt(double t)
{
    SplashFrame f;
    const double s = spring(t, 1.0, 0.7);
    f.logoScale = 0.8 + 0.2 * s;
    f.logoOpacity = std::clamp(s, 0.0, 1.0);
    f.titleOpacity = easeOut(progress(t, 0.5, 0.8));
    f.loadingOpacity = easeOut(progress(t, 1.0, 0.6));

    // Motion starts at 1.0 s: the dots each 0.2 s after the one before, 0.6 s per
    // swing between 0.3 and 1.0 and back; the spinner one linear turn per second.
    for (int i = 0; i < 3; ++i) {
        const double start = 1.0 + 0.2 * i;
        if (t <= start)
            continue;
        const double phase = (t - start) / 0.6;
        const double swing = std::floor(phase);
        const double eased = easeInOut(phase - swing);
        const bool rising = std::fmod(swing, 2.0) == 0.0;
        f.dotOpacity[size_t(i)] = rising ? 0.3 + 0.7 * eased : 1.0 - 0.7 * eased;
    }
    if (t > 1.0)
        f.spinnerRotation = std::fmod((t - 1.0) * 360.0, 360.0);
    return f;
}

} // namespace quorvi::ui
