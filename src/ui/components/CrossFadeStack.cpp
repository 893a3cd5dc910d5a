#include "ui/components/CrossFadeStack.h"

#include <QVariantAnimation>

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
}

CrossFadeStack::~CrossFadeStack() = default;

bool CrossFadeStack::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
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
