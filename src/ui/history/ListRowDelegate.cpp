#include "ui/history/ListRowDelegate.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/platform/DateTexts.h"
#include "core/state/HistoryBrowsing.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryPainting.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kTile = 32;
constexpr int kSpacing = 16;
constexpr int kButton = 22; // hit area of a plain button around its 14-unit symbol
constexpr int kButtonGap = 8;
} // namespace

ListRowDelegate::ListRowDelegate(HistoryEntryView* view)
    : HistoryItemDelegate(view)
    , m_titleFont(Theme::uiFont(15, QFont::Medium))
    , m_timeFont(Theme::uiFont(12))
    , m_hostFont(Theme::uiFont(13))
{
}

int ListRowDelegate::contentHeight() const
{
    const QFontMetricsF title(m_titleFont);
    const QFontMetricsF host(m_hostFont);
    return kPadY + qMax(kTile, qCeil(title.height() + 4 + host.height())) + kPadY;
}

QSize ListRowDelegate::itemSize(int viewportWidth) const
{
    return {qMax(1, viewportWidth), contentHeight() + 1 + kRowSpacing};
}

QRect ListRowDelegate::rowRect(const QRect& itemRect) const
{
    return {itemRect.left() + kSideMargin, itemRect.top(), qMax(1, itemRect.width() - 2 * kSideMargin),
            contentHeight() + 1};
}

QRect ListRowDelegate::hoverRect(const QRect& itemRect) const
{
    QRect content = rowRect(itemRect);
    content.setHeight(contentHeight());
    return content;
}

QRect ListRowDelegate::openButtonRect(const QRect& itemRect) const
{
    const QRect row = rowRect(itemRect);
    return {row.right() + 1 - kPadX - kButton, row.top() + (contentHeight() - kButton) / 2, kButton, kButton};
}

QRect ListRowDelegate::copyButtonRect(const QRect& itemRect) const
{
    return copyButtonBeside(openButtonRect(itemRect), kButtonGap);
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AdvancedBrowsingEntry& entry = entryFor(index);
    const bool hovered = isHovered(index);
    const QRect row = rowRect(option.rect);
    const QRect content = hoverRect(option.rect);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (hovered)
        painter->fillRect(content, Theme::black(Theme::Opacity::subtleFill));

    const int left = content.left() + kPadX;
    drawGlobeTile(painter, QRectF(left, content.top() + (content.height() - kTile) / 2.0, kTile, kTile), 6, 14);

    const QRect copy = copyButtonRect(option.rect);
    const QRect open = openButtonRect(option.rect);
    if (hovered) {
        drawSymbol(painter, copy, QStringLiteral("doc.on.doc"), 14, Theme::black(Theme::Opacity::secondaryText));
        drawSymbol(painter, open, QStringLiteral("arrow.up.right"), 14, Theme::black(Theme::Opacity::secondaryText));
    }

    const QFontMetricsF titleFm(m_titleFont);
    const QFontMetricsF hostFm(m_hostFont);
    const QFontMetricsF timeFm(m_timeFont);
    const qreal textLeft = left + kTile + kSpacing;
    const qreal textRight = copy.left() - kSpacing;
    const qreal blockTop = content.top() + (content.height() - (titleFm.height() + 4 + hostFm.height())) / 2;

    // First line: title, then the time at the end.
    const QString time = DateTexts::shortTime(entry.visitTime);
    const qreal timeWidth = timeFm.horizontalAdvance(time);
    painter->setFont(m_timeFont);
    painter->setPen(Theme::black(Theme::Opacity::tertiaryText));
    painter->drawText(QRectF(textRight - timeWidth, blockTop, timeWidth + 1, titleFm.height()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);
    drawElidedText(painter,
                   QRectF(textLeft, blockTop, qMax<qreal>(0, textRight - timeWidth - 8 - textLeft), titleFm.height()),
                   titleText(entry.title), m_titleFont, Qt::black);

    // Second line: the URL's host as written, then the date at the end.
    const qreal secondTop = blockTop + titleFm.height() + 4;
    const QString date = DateTexts::abbreviatedDate(entry.visitTime);
    const qreal dateWidth = timeFm.horizontalAdvance(date);
    painter->setFont(m_timeFont);
    painter->setPen(Theme::black(Theme::Opacity::faintText));
    painter->drawText(QRectF(textRight - dateWidth, secondTop, dateWidth + 1, hostFm.height()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, date);
    drawElidedText(painter,
                   QRectF(textLeft, secondTop, qMax<qreal>(0, textRight - dateWidth - 8 - textLeft), hostFm.height()),
                   HistoryBrowsing::hostForDisplay(entry.url), m_hostFont, Theme::systemBlue());

    // Divider across the whole row.
    painter->fillRect(QRect(row.left(), content.bottom() + 1, row.width(), 1), Theme::divider());
    painter->restore();
}

} // namespace quorvi::ui::history
