#include "ui/report/ScaledText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvi::ui::report {

ScaledText::ScaledText(const QString& text, const QFont& font, const QColor& color, qreal maxScale, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_maxScale(maxScale)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScaledText::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

QSize ScaledText::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    return QSizeF(fm.horizontalAdvance(m_text) * m_maxScale + 4, fm.height() * m_maxScale).toSize();
}

void ScaledText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(m_scale, m_scale);
    p.translate(-c);
    p.setFont(m_font);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace quorvi::ui::report
