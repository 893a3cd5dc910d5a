#include "ui/components/RoundedPanel.h"

#include <QPainter>

namespace quorvi::ui {

RoundedPanel::RoundedPanel(QWidget* parent)
    : QWidget(parent)
{
}

RoundedPanel::RoundedPanel(const QColor& fill, qreal radius, QWidget* parent, const QColor& border)
    : QWidget(parent)
    , m_fill(fill)
    , m_border(border)
    , m_radius(radius)
{
}

void RoundedPanel::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

void RoundedPanel::setBorder(const QColor& border)
{
    m_border = border;
    update();
}

void RoundedPanel::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedPanel::setTopLine(const QColor& color)
{
    m_topLine = color;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin(m_radius, qMin(bounds.width(), bounds.height()) / 2);
    painter.setPen(m_border.alpha() > 0 ? QPen(m_border, 1) : Qt::NoPen);
    painter.setBrush(m_fill);
    if (radius > 0)
        painter.drawRoundedRect(bounds, radius, radius);
    else
        painter.fillRect(rect(), m_fill);
    if (m_topLine.alpha() > 0)
        painter.fillRect(QRect(0, 0, width(), 1), m_topLine);
}

} // namespace quorvi::ui
