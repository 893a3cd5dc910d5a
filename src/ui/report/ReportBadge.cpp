#include "ui/report/ReportBadge.h"

#include <QLinearGradient>
#include <QPainter>

#include "ui/components/SymbolIcons.h"

namespace quorvi::ui::report {

ReportBadge::ReportBadge(int diameter, int room, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setFixedSize(qMax(diameter, room), qMax(diameter, room));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ReportBadge::setFill(const QColor& from, const QColor& to)
{
    m_fillFrom = from;
    m_fillTo = to;
    update();
}

void ReportBadge::setStroke(const QColor& color, qreal width)
{
    m_stroke = color;
    m_strokeWidth = width;
    update();
}

void ReportBadge::setSymbol(const QString& name, int size, const QColor& color)
{
    m_symbol = name;
    m_symbolSize = size;
    m_symbolColor = color;
    update();
}

void ReportBadge::setText(const QString& text, const QFont& font, const QColor& color)
{
    m_text = text;
    m_font = font;
    m_symbolColor = color;
    update();
}

void ReportBadge::setRing(const QColor& color, qreal width)
{
    m_ring = color;
    m_ringWidth = width;
    update();
}

void ReportBadge::setCircleScale(qreal scale)
{
    m_circleScale = scale;
    update();
}

void ReportBadge::setRingState(qreal scale, qreal opacity)
{
    m_ringScale = scale;
    m_ringOpacity = opacity;
    update();
}

void ReportBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    auto circle = [&](qreal scale) {
        const qreal side = m_diameter * scale;
        return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
    };
    const QRectF body = circle(m_circleScale);
    if (m_fillTo.isValid()) {
        QLinearGradient g(body.topLeft(), body.bottomRight());
        g.setColorAt(0, m_fillFrom);
        g.setColorAt(1, m_fillTo);
        p.setBrush(g);
    } else {
        p.setBrush(m_fillFrom);
    }
    p.setPen(m_strokeWidth > 0 ? QPen(m_stroke, m_strokeWidth) : Qt::NoPen);
    const qreal inset = m_strokeWidth / 2;
    p.drawEllipse(body.adjusted(inset, inset, -inset, -inset));
    if (m_ringWidth > 0 && m_ringOpacity > 0) {
        p.setOpacity(m_ringOpacity);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_ring, m_ringWidth));
        const qreal r = m_ringWidth / 2;
        p.drawEllipse(circle(m_ringScale).adjusted(r, r, -r, -r));
        p.setOpacity(1.0);
    }
    if (!m_symbol.isEmpty()) {
        const QPixmap pm = symbolPixmap(m_symbol, m_symbolSize, m_symbolColor, 2.0);
        p.drawPixmap(QPointF(centre.x() - m_symbolSize / 2.0, centre.y() - m_symbolSize / 2.0), pm);
    } else if (!m_text.isEmpty()) {
        p.setFont(m_font);
        p.setPen(m_symbolColor);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }
}

} // namespace quorvi::ui::report
