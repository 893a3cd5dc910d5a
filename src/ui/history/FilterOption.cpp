#include "ui/history/FilterOption.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/components/Theme.h"
#include "ui/history/HistoryPainting.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kBox = 14;
} // namespace

FilterOption::FilterOption(const QString& title, bool isSelected, std::function<void()> onSelect, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(isSelected)
{
    setText(title);
    setObjectName(QStringLiteral("filterOption:") + title);
    setFont(Theme::uiFont(12));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onSelect = std::move(onSelect)] {
        if (onSelect)
            onSelect();
    });
}

QSize FilterOption::sizeHint() const
{
    const QFontMetrics fm(font());
    return {kPadX + kBox + 8 + fm.horizontalAdvance(text()) + kPadX, qMax(kBox, fm.height()) + 2 * kPadY};
}

void FilterOption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::black(Theme::Opacity::hoverFill));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QRectF box(kPadX, (height() - kBox) / 2.0, kBox, kBox);
    drawSymbol(&painter, box, m_selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), kBox,
               m_selected ? QColor(Qt::black) : Theme::black(Theme::Opacity::faintText));
    const QRectF textRect(box.right() + 8, 0, width() - box.right() - 8 - kPadX, height());
    drawElidedText(&painter, textRect, text(), font(), Theme::black(Theme::Opacity::primaryText));
}

} // namespace quorvi::ui::history
