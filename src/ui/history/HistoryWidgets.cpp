#include "ui/history/HistoryWidgets.h"

#include <QPainter>

#include "ui/history/HistoryPainting.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

QLabel* makeLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(historyFont(size, weight));
    label->setTextFormat(Qt::PlainText);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

QVBoxLayout* centredBlockLayout(QWidget* area, int outerSpacing, int spacing)
{
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(outerSpacing);
    outer->addStretch(1);
    auto* block = new QVBoxLayout;
    block->setSpacing(spacing);
    outer->addLayout(block);
    outer->addStretch(1);
    return block;
}

QLabel* makeSymbolLabel(const QString& name, qreal size, const QColor& tint, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(cachedSymbol(name, size, tint, 2.0));
    label->setFixedSize(qCeil(size), qCeil(size));
    label->setObjectName(QStringLiteral("symbol:") + name);
    return label;
}

RoundedPanel::RoundedPanel(QWidget* parent)
    : QWidget(parent)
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

} // namespace quorvi::ui::history
