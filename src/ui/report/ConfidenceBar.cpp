#include "ui/report/ConfidenceBar.h"

#include <QLinearGradient>
#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui::report {

ConfidenceBar::ConfidenceBar(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ConfidenceBar::setShare(qreal share)
{
    m_share = share;
    update();
}

void ConfidenceBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::gray(Theme::Opacity::border));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    const qreal fillWidth = width() * m_share;
    if (fillWidth <= 0)
        return;
    const QRectF fill(0, 0, fillWidth, height());
    QLinearGradient g(fill.topLeft(), fill.topRight());
    QColor from = Theme::withAlpha(m_color, 0.8);
    g.setColorAt(0, from);
    g.setColorAt(1, m_color);
    p.setBrush(g);
    p.drawRoundedRect(fill, 3, 3);
}

} // namespace quorvi::ui::report
