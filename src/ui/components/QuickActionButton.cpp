#include "ui/components/QuickActionButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
constexpr int kQuickSymbolSize = 13;
} // namespace

QuickActionButton::QuickActionButton(const QString& icon, const QString& text, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_action(std::move(action))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QColor QuickActionButton::backgroundColor() const
{
    return Theme::black(m_isHovered ? 0.05 : 0.02);
}

QColor QuickActionButton::foregroundColor() const
{
    return m_isHovered ? Theme::black() : Theme::black(Theme::Opacity::secondaryText);
}

QSize QuickActionButton::sizeHint() const
{
    const QFontMetrics fm(Theme::uiFont(12, QFont::Medium));
    return QSize(12 + kQuickSymbolSize + 6 + fm.horizontalAdvance(text()) + 12,
                 qMax(kQuickSymbolSize, fm.height()) + 16);
}

void QuickActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, backgroundColor());

    const QColor color = foregroundColor();
    p.setFont(Theme::uiFont(12, QFont::Medium));
    const QFontMetrics fm = p.fontMetrics();
    const int available = width() - 24 - kQuickSymbolSize - 6;
    const QString label = fm.elidedText(text(), Qt::ElideRight, qMax(0, available));
    const int contentWidth = kQuickSymbolSize + 6 + fm.horizontalAdvance(label);
    const int x = (width() - contentWidth) / 2;
    p.drawPixmap(QRect(x, (height() - kQuickSymbolSize) / 2, kQuickSymbolSize, kQuickSymbolSize),
                 symbolPixmap(m_icon, kQuickSymbolSize, color, devicePixelRatioF()));
    p.setPen(color);
    p.drawText(QRect(x + kQuickSymbolSize + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void QuickActionButton::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuickActionButton::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quorvi::ui
