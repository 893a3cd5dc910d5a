#include "ui/components/CrossFadeStack.h"

#include <QVariantAnimation>
#include <utility>

#include "ui/components/ScreenCrossFade.h"

namespace quorvi::ui {

CrossFadeStack::CrossFadeStack(int fadeMs, QWidget* parent)
    : QWidget(parent)
{
    m_fade = new QVariantAnimation(this);
    m_fade->setObjectName(QStringLiteral("screenFade"));
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_crossFade = new ScreenCrossFade(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_crossFade->setProgress(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, m_crossFade, &ScreenCrossFade::end);
    // A timer of no interval fires once the event loop has gone round: painting and other
    // timers come between two steps.
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &CrossFadeStack::nextStep);
}

CrossFadeStack::~CrossFadeStack() = default;

QWidget* CrossFadeStack::current() const
{
    auto* self = const_cast<CrossFadeStack*>(this);
    if (m_step == Step::make)
        self->makeNow();
    if (m_step == Step::show)
        self->showNow();
    return m_current;
}

bool CrossFadeStack::isFading() const
{
    return m_step != Step::none || m_fade->state() == QAbstractAnimation::Running;
}

void CrossFadeStack::setCurrent(QWidget* widget)
{
    stopFade();
    if (m_current && m_current != widget) {
        m_current->hide();
        m_current->deleteLater();
    }
    adopt(widget);
}

void CrossFadeStack::fadeTo(const std::function<QWidget*()>& make)
{
    stopFade();
    QPixmap leaving;
    if (m_current) {
        leaving = m_current->grab();
        m_current->hide();
        m_current->deleteLater();
    }
    adopt(make());
    m_current->show();
    m_crossFade->begin(leaving, m_current);
    m_fade->start();
}

void CrossFadeStack::fadeToInSteps(std::function<QWidget*()> make, std::function<void()> made)
{
    stopFade();
    m_leavingPicture = QPixmap();
    if (m_current) {
        m_leavingPicture = m_current->grab();
        m_current->hide();
        m_current->deleteLater();
        m_current = nullptr;
    }
    m_crossFade->begin(m_leavingPicture, nullptr);
    m_make = std::move(make);
    m_made = std::move(made);
    m_step = Step::make;
    m_stepTimer.start();
}

void CrossFadeStack::makeNow()
{
    adopt(std::exchange(m_make, {})());
    m_step = Step::show;
    m_stepTimer.start();
    if (const auto made = std::exchange(m_made, {}))
        made();
}

void CrossFadeStack::showNow()
{
    if (m_current) {
        // Under the leaving picture, which stays on top until the fade.
        m_current->show();
        m_crossFade->raise();
    }
    m_step = Step::fade;
    m_stepTimer.start();
}

void CrossFadeStack::nextStep()
{
    switch (m_step) {
    case Step::none: return;
    case Step::make: makeNow(); return;
    case Step::show: showNow(); return;
    case Step::fade:
        m_step = Step::none;
        m_crossFade->begin(std::exchange(m_leavingPicture, {}), m_current);
        m_fade->start();
        return;
    }
}

void CrossFadeStack::adopt(QWidget* widget)
{
    if (widget->parentWidget() != this)
        widget->setParent(this);
    m_current = widget;
    m_current->setGeometry(rect());
}

void CrossFadeStack::stopFade()
{
    if (isFading()) {
        // Steps still to come end here: a widget made meanwhile is shown as it is.
        m_stepTimer.stop();
        m_make = {};
        m_made = {};
        m_leavingPicture = QPixmap();
        if (m_step != Step::none && m_current)
            m_current->show();
        m_step = Step::none;
        m_fade->stop();
        m_crossFade->end();
    }
}

void CrossFadeStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    m_crossFade->setGeometry(rect());
}

} // namespace quorvi::ui
