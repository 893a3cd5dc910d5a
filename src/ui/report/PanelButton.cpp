#include "ui/report/PanelButton.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui::report {

PanelButton::PanelButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void PanelButton::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

QBoxLayout* PanelButton::setBoxLayout(Qt::Orientation orientation, int left, int top, int right, int bottom,
                                      int spacing)
{
    auto* layout
        = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

QSize PanelButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(100, 30);
}

QSize PanelButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void PanelButton::childEvent(QChildEvent* event)
{
    QAbstractButton::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = m_fill;
    if (isDown())
        fill = Theme::withAlpha(fill, qMin(1.0f, fill.alphaF() * 1.6f));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace quorvi::ui::report
