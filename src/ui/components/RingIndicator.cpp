#include "ui/components/RingIndicator.h"

#include <QPainter>
#include <QtMath>

#include "ui/components/Theme.h"

namespace quorvi::ui {

RingIndicator::RingIndicator(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(60, 60);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = std::fmod(m_angle + 360.0 * 16 / 1000.0, 360.0);
        update();
    });
}

void RingIndicator::showEvent(QShowEvent* event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void RingIndicator::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void RingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 8;
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(Theme::black(Theme::Opacity::tintFill), stroke);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setColor(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Qt counts angles counter-clockwise from three o'clock in 1/16 degrees: start at
    // twelve o'clock and sweep clockwise.
    const qreal start = 90.0 - m_angle;
    painter.drawArc(ring, qRound(start * 16), qRound(-0.7 * 360.0 * 16));
}

} // namespace quorvi::ui
