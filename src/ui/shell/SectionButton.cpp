#include "ui/shell/SectionButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/shell/SectionRegistry.h"

namespace quorvi::ui {

namespace {
constexpr int kSymbolSize = 18;
} // namespace

SectionButton::SectionButton(AppSection section, bool isSelected, std::function<void()> onSelect, QWidget* parent)
    : QAbstractButton(parent)
    , m_section(section)
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect))
{
    setText(sectionTitle(section));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSelect)
            m_onSelect();
    });
}

void SectionButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QString SectionButton::symbolName(AppSection section)
{
    return sectionEntry(section).symbol;
}

QColor SectionButton::backgroundColor() const
{
    if (m_isSelected)
        return Theme::black(Theme::Opacity::hoverFill);
    if (m_isHovered)
        return Theme::black(Theme::Opacity::subtleFill);
    return Qt::transparent;
}

QSize SectionButton::sizeHint() const
{
    const QFontMetrics fm(Theme::uiFont(14, QFont::DemiBold));
    return QSize(12 + kSymbolSize + 10 + fm.horizontalAdvance(text()) + 12, qMax(kSymbolSize, fm.height()) + 20);
}

void SectionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, backgroundColor());

    const QColor symbolColor = m_isSelected ? Theme::black() : Theme::black(Theme::Opacity::secondaryText);
    const QColor textColor = m_isSelected ? Theme::black() : Theme::black(Theme::Opacity::primaryText);
    const int y = (height() - kSymbolSize) / 2;
    p.drawPixmap(QRect(12, y, kSymbolSize, kSymbolSize),
                 symbolPixmap(symbolName(m_section), kSymbolSize, symbolColor, devicePixelRatioF()));
    p.setFont(Theme::uiFont(14, m_isSelected ? QFont::DemiBold : QFont::Normal));
    p.setPen(textColor);
    const QRect textRect(12 + kSymbolSize + 10, 0, width() - (12 + kSymbolSize + 10) - 12, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void SectionButton::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SectionButton::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quorvi::ui
