#include "ui/components/Spinner.h"

#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
constexpr int kSpokes = 12;
constexpr int kArcStepDegrees = 12;
} // namespace

Spinner::Spinner(Style style, int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_side(side)
    , m_color(color)
{
    setFixedSize(side, side);
    switch (style) {
    case Style::Arc: m_timer.setInterval(33); break;
    case Style::Spokes: m_timer.setInterval(1000 / kSpokes); break;
    case Style::SmallSpokes: m_timer.setInterval(80); break;
    }
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = m_style == Style::Arc ? (m_step + kArcStepDegrees) % 360 : (m_step + 1) % kSpokes;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_style) {
    case Style::Arc: paintArc(painter); break;
    case Style::Spokes: paintSpokes(painter); break;
    case Style::SmallSpokes: paintSmallSpokes(painter); break;
    }
}

void Spinner::paintArc(QPainter& painter) const
{
    const qreal w = std::max(2.0, m_side / 9.0);
    const QRectF box(w, w, m_side - 2 * w, m_side - 2 * w);
    painter.setPen(QPen(Theme::withAlpha(m_color, 0.2), w));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, (90 - m_step) * 16, -100 * 16);
}

void Spinner::paintSpokes(QPainter& painter) const
{
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_side / 2.0;
    const qreal spokeWidth = qMax<qreal>(1.5, m_side / 11.0);
    QPen pen;
    pen.setWidthF(spokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        pen.setColor(Theme::withAlpha(m_color, 0.75 - 0.55 * age / (kSpokes - 1)));
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + spokeWidth / 2));
        painter.restore();
    }
}

void Spinner::paintSmallSpokes(QPainter& painter) const
{
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        const QColor c = Theme::withAlpha(m_color, 0.25 + 0.75 * (((i - m_step + kSpokes) % kSpokes) / 11.0));
        painter.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.rotate(360.0 / kSpokes);
    }
}

} // namespace quorvi::ui
