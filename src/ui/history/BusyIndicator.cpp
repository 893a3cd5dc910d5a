#include "ui/history/BusyIndicator.h"

#include <QPainter>
#include <QtMath>

#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
constexpr int kSpokes = 12;
} // namespace

BusyIndicator::BusyIndicator(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
    m_timer.setInterval(1000 / kSpokes);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_side / 2.0;
    const qreal spokeWidth = qMax<qreal>(1.5, m_side / 11.0);
    QPen pen;
    pen.setWidthF(spokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        pen.setColor(Theme::black(0.75 - 0.55 * age / (kSpokes - 1)));
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + spokeWidth / 2));
        painter.restore();
    }
}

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
    QPen pen(Theme::black(0.1), stroke);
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

} // namespace quorvi::ui::history
