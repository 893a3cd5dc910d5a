#pragma once

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvi::ui {

// A progress share drawn by a subclass, which moves to each new value over a set time
// instead of jumping there.
class AnimatedProgress : public QWidget {
public:
    AnimatedProgress(int durationMs, QEasingCurve::Type easing, QWidget* parent);
    void setProgress(double progress);
    // The drawn share has reached the last one set.
    bool isSettled() const { return m_animation.state() != QAbstractAnimation::Running; }

protected:
    // The share to draw now, on its way to the last one set.
    double shownProgress() const { return m_shown; }

private:
    QVariantAnimation m_animation;
    double m_shown = 0;
    double m_target = 0;
};

} // namespace quorvi::ui
