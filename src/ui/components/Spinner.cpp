#include "ui/components/Spinner.h"

#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
constexpr int kSpokes = 12;
constexpr int kArcStepDegrees = 12;
constexpr qreal kTrimmedArcWidth = 2;
constexpr qreal kTrimmedArcPart = 0.3; // of the circle

void paintArc(QPainter& painter, int side, const QColor& color, qreal degrees)
{
    const qreal w = std::max(2.0, side / 9.0);
    const QRectF box(w, w, side - 2 * w, side - 2 * w);
    painter.setPen(QPen(Theme::withAlpha(color, 0.2), w));
    painter.drawEllipse(box);
    painter.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, int((90 - degrees) * 16), -100 * 16);
}

void paintSpokes(QPainter& painter, int side, const QColor& color, int leading)
{
    painter.translate(side / 2.0, side / 2.0);
    const qreal radius = side / 2.0;
    const qreal spokeWidth = qMax<qreal>(1.5, side / 11.0);
    QPen pen;
    pen.setWidthF(spokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (leading - i + kSpokes) % kSpokes;
        pen.setColor(Theme::withAlpha(color, 0.75 - 0.55 * age / (kSpokes - 1)));
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + spokeWidth / 2));
        painter.restore();
    }
}

void paintSmallSpokes(QPainter& painter, int side, const QColor& color, int leading)
{
    painter.translate(side / 2.0, side / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        const QColor c = Theme::withAlpha(color, 0.25 + 0.75 * (((i - leading + kSpokes) % kSpokes) / 11.0));
        painter.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.rotate(360.0 / kSpokes);
    }
}

void paintTrimmedArc(QPainter& painter, int side, const QColor& color, qreal degrees)
{
    painter.translate(side / 2.0, side / 2.0);
    painter.rotate(degrees);
    QPen pen(color, kTrimmedArcWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal r = side / 2.0 - kTrimmedArcWidth / 2;
    painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 0, -int(kTrimmedArcPart * 360 * 16));
}
} // namespace

Spinner::Spinner(Style style, int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_side(side)
    , m_color(color)
{
    setFixedSize(side, side);
    switch (style) {
    case Style::Arc:
    case Style::TrimmedArc: m_timer.setInterval(33); break;
    case Style::Spokes: m_timer.setInterval(1000 / kSpokes); break;
    case Style::SmallSpokes: m_timer.setInterval(80); break;
    }
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const bool isArc = m_style == Style::Arc || m_style == Style::TrimmedArc;
        m_step = isArc ? (m_step + kArcStepDegrees) % 360 : (m_step + 1) % kSpokes;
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
    paint(painter, m_style, m_side, m_color, m_step);
}

void Spinner::paint(QPainter& painter, Style style, int side, const QColor& color, qreal step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (style) {
    case Style::Arc: paintArc(painter, side, color, step); break;
    case Style::Spokes: paintSpokes(painter, side, color, int(step)); break;
    case Style::SmallSpokes: paintSmallSpokes(painter, side, color, int(step)); break;
    case Style::TrimmedArc: paintTrimmedArc(painter, side, color, step); break;
    }
    painter.restore();
}

} // namespace quorvi::ui
