#include "ui/components/AnimatedProgress.h"

namespace quorvi::ui {

AnimatedProgress::AnimatedProgress(int durationMs, QEasingCurve::Type easing, QWidget* parent)
    : QWidget(parent)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(easing);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
}

void AnimatedProgress::setProgress(double progress)
{
    if (progress == m_target)
        return;
    m_target = progress;
    m_animation.stop();
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(progress);
    m_animation.start();
}

} // namespace quorvi::ui
