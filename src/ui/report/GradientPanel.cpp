#include "ui/report/GradientPanel.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/Theme.h"

namespace quorvi::ui::report {

namespace {
QBrush gradientBrush(const QRectF& r, const QColor& from, const QColor& to, GradientPanel::Direction direction)
{
    if (!to.isValid())
        return from;
    QPointF end = r.topRight();
    if (direction == GradientPanel::Direction::diagonal)
        end = r.bottomRight();
    else if (direction == GradientPanel::Direction::vertical)
        end = r.bottomLeft();
    QLinearGradient g(r.topLeft(), end);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}
} // namespace

GradientPanel::GradientPanel(QWidget* parent)
    : QWidget(parent)
{
}

void GradientPanel::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void GradientPanel::setFill(const QColor& from, const QColor& to, Direction direction)
{
    m_fillFrom = from;
    m_fillTo = to;
    m_fillDirection = direction;
    update();
}

void GradientPanel::setStroke(const QColor& from, const QColor& to, Direction direction)
{
    m_strokeFrom = from;
    m_strokeTo = to;
    m_strokeDirection = direction;
    update();
}

void GradientPanel::setShadow(const QColor& color, int blur, int offsetY)
{
    m_shadow = color;
    m_blur = blur;
    m_shadowY = offsetY;
    update();
}

void GradientPanel::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

QMargins GradientPanel::shadowMargins() const
{
    if (m_blur <= 0)
        return {};
    return QMargins(m_blur, qMax(0, m_blur - m_shadowY), m_blur, m_blur + m_shadowY);
}

QRectF GradientPanel::cardRect() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

QBoxLayout* GradientPanel::setBoxLayout(Qt::Orientation orientation, int left, int top, int right, int bottom,
                                        int spacing)
{
    auto* layout
        = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    const QMargins shadow = shadowMargins();
    layout->setContentsMargins(left + shadow.left(), top + shadow.top(), right + shadow.right(),
                               bottom + shadow.bottom());
    layout->setSpacing(spacing);
    return layout;
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF card = cardRect();
    if (!qFuzzyCompare(m_scale, 1.0)) {
        const QPointF c = card.center();
        card = QRectF(c.x() - card.width() * m_scale / 2, c.y() - card.height() * m_scale / 2, card.width() * m_scale,
                      card.height() * m_scale);
    }
    if (m_blur > 0 && m_shadow.isValid()) {
        // A soft shadow: rings growing outwards, each fainter than the last.
        p.setPen(Qt::NoPen);
        const QRectF base = card.translated(0, m_shadowY);
        for (int i = m_blur; i >= 1; --i) {
            const qreal t = 1.0 - qreal(i) / (m_blur + 1);
            QColor c = Theme::withOpacity(m_shadow, t * t * 3.0 / m_blur);
            p.setBrush(c);
            p.drawRoundedRect(base.adjusted(-i, -i, i, i), m_radius + i, m_radius + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradientBrush(card, m_fillFrom, m_fillTo, m_fillDirection));
    p.drawRoundedRect(card, m_radius, m_radius);
    if (m_strokeFrom.isValid()) {
        const QRectF edge = card.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(gradientBrush(edge, m_strokeFrom, m_strokeTo, m_strokeDirection), 1.0));
        p.drawRoundedRect(edge, m_radius, m_radius);
    }
}

} // namespace quorvi::ui::report
