#include "ui/history/TimelineRowDelegate.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTime>

#include "core/platform/DateTexts.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
constexpr int kSidePadding = 16;
constexpr int kColumnSpacing = 16;
constexpr int kContentPadding = 8;
constexpr int kTile = 32;
constexpr int kButton = 20; // hit area of a plain button around its 12-unit symbol
constexpr int kButtonGap = 8;
constexpr int kBadgeGap = 12;
} // namespace

TimelineRowDelegate::TimelineRowDelegate(HistoryEntryView* view)
    : HistoryItemDelegate(view)
    , m_timeFont(Theme::uiFont(12, QFont::Medium))
    , m_titleFont(Theme::uiFont(15, QFont::Medium))
    , m_domainFont(Theme::uiFont(13))
    , m_browserFont(Theme::uiFont(11))
    , m_badge{Theme::uiFont(11, QFont::Medium), 8, 3, 8}
    , m_timeWidth(measureTimeColumn())
{
}

int TimelineRowDelegate::measureTimeColumn() const
{
    // Wide enough for any time of the day in the user's locale, so the dots line up.
    const QFontMetricsF fm(m_timeFont);
    const QLocale locale;
    const QString format = DateTexts::shortTimeFormat(locale);
    qreal width = 0;
    for (const QTime t : {QTime(12, 59), QTime(23, 59), QTime(10, 00), QTime(8, 48)})
        width = qMax(width, fm.horizontalAdvance(locale.toString(t, format)));
    return qCeil(width);
}

int TimelineRowDelegate::firstLineHeight() const
{
    const QFontMetricsF title(m_titleFont);
    const QFontMetricsF domain(m_domainFont);
    return qMax(kTile, qCeil(title.height() + 2 + domain.height()));
}

QSize TimelineRowDelegate::itemSize(int viewportWidth) const
{
    return {qMax(1, viewportWidth), kContentPadding + firstLineHeight() + 8 + 1 + kContentPadding};
}

QRect TimelineRowDelegate::hoverRect(const QRect& itemRect) const
{
    return itemRect;
}

QRect TimelineRowDelegate::openButtonRect(const QRect& itemRect) const
{
    const int lineTop = itemRect.top() + kContentPadding;
    const int right = itemRect.right() + 1 - kSidePadding;
    return {right - kButton, lineTop + (firstLineHeight() - kButton) / 2, kButton, kButton};
}

QRect TimelineRowDelegate::copyButtonRect(const QRect& itemRect) const
{
    return copyButtonBeside(openButtonRect(itemRect), kButtonGap);
}

void TimelineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AdvancedBrowsingEntry& entry = entryFor(index);
    const bool hovered = isHovered(index);
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (hovered)
        painter->fillRect(r, Theme::black(Theme::Opacity::subtleFill));

    // Time column: the time above a blue dot, centred on the row.
    const QFontMetricsF timeFm(m_timeFont);
    const int timeWidth = m_timeWidth;
    const qreal columnHeight = timeFm.height() + 4 + 8;
    const qreal columnTop = r.top() + (r.height() - columnHeight) / 2;
    const QRectF timeRect(r.left() + kSidePadding, columnTop, timeWidth, timeFm.height());
    painter->setFont(m_timeFont);
    painter->setPen(Theme::black(Theme::Opacity::secondaryText));
    painter->drawText(timeRect, Qt::AlignCenter | Qt::TextSingleLine, DateTexts::shortTime(entry.visitTime));
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::systemBlue());
    painter->drawEllipse(QRectF(timeRect.center().x() - 4, timeRect.bottom() + 4, 8, 8));

    // Content column.
    const int left = r.left() + kSidePadding + timeWidth + kColumnSpacing;
    const int right = r.right() + 1 - kSidePadding;
    const int lineTop = r.top() + kContentPadding;
    const int lineHeight = firstLineHeight();

    // Trailing group: the category badge, and the buttons while hovered.
    qreal trailing = right;
    if (hovered) {
        drawSymbol(painter, openButtonRect(r), QStringLiteral("arrow.up.right"), 12,
                   Theme::black(Theme::Opacity::secondaryText));
        drawSymbol(painter, copyButtonRect(r), QStringLiteral("doc.on.doc"), 12,
                   Theme::black(Theme::Opacity::secondaryText));
        trailing = copyButtonRect(r).left() - kBadgeGap;
    }
    const QSizeF badge = badgeSize(entry.category, m_badge);
    const QRectF badgeRect(trailing - badge.width(), lineTop + (lineHeight - badge.height()) / 2, badge.width(),
                           badge.height());
    drawBadge(painter, badgeRect, entry.category, categoryColor(entry.category), m_badge);

    // Leading group: globe tile, then title over domain and browser.
    drawGlobeTile(painter, QRectF(left, lineTop + (lineHeight - kTile) / 2.0, kTile, kTile), 6, 14);
    const QFontMetricsF titleFm(m_titleFont);
    const QFontMetricsF domainFm(m_domainFont);
    const qreal textLeft = left + kTile + 8;
    const qreal textRight = badgeRect.left() - 8;
    const qreal blockTop = lineTop + (lineHeight - (titleFm.height() + 2 + domainFm.height())) / 2;
    drawElidedText(painter, QRectF(textLeft, blockTop, qMax<qreal>(0, textRight - textLeft), titleFm.height()),
                   titleText(entry.title), m_titleFont, Qt::black);

    const qreal secondTop = blockTop + titleFm.height() + 2;
    const QColor browserColor = getBrowserColor(entry.browser);
    const QFontMetricsF browserFm(m_browserFont);
    const qreal browserNameWidth = browserFm.horizontalAdvance(entry.browser);
    const qreal dotWidth = domainFm.horizontalAdvance(QStringLiteral("•"));
    const qreal tailWidth = 8 + dotWidth + 8 + 12 + 8 + browserNameWidth;
    const qreal domainMax = qMax<qreal>(0, textRight - textLeft - tailWidth);
    qreal x = textLeft;
    x += drawElidedText(painter, QRectF(x, secondTop, domainMax, domainFm.height()), entry.domain, m_domainFont,
                        Theme::systemBlue());
    x += 8;
    painter->setFont(m_domainFont);
    painter->setPen(Theme::black(Theme::Opacity::mutedText));
    painter->drawText(QRectF(x, secondTop, dotWidth, domainFm.height()), Qt::AlignCenter, QStringLiteral("•"));
    x += dotWidth + 8;
    drawSymbol(painter, QRectF(x, secondTop, 12, domainFm.height()), getBrowserIcon(entry.browser), 11, browserColor);
    x += 12 + 8;
    drawElidedText(painter, QRectF(x, secondTop, browserNameWidth + 1, domainFm.height()), entry.browser, m_browserFont,
                   browserColor);

    // Divider under the content column only.
    painter->fillRect(QRectF(left, lineTop + lineHeight + 8, right - left, 1), Theme::divider());
    painter->restore();
}

} // namespace quorvi::ui::history
