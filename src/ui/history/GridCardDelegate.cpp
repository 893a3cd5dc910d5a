#include "ui/history/GridCardDelegate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "core/platform/DateTexts.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryEntryView.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
constexpr int kPadding = 16;
constexpr int kTile = 40;

// Lays the text out in at most maxLines lines of the width; the last line shown ends
// with an ellipsis when text remains.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = flat.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}
} // namespace

GridCardDelegate::GridCardDelegate(HistoryEntryView* view)
    : HistoryItemDelegate(view)
    , m_timeFont(Theme::uiFont(12))
    , m_titleFont(Theme::uiFont(14, QFont::Medium))
    , m_domainFont(Theme::uiFont(12))
    , m_browserFont(Theme::uiFont(10))
    , m_badge{Theme::uiFont(10, QFont::Medium), 6, 2, 6}
{
}

int GridCardDelegate::cardHeight() const
{
    const QFontMetricsF title(m_titleFont);
    const QFontMetricsF domain(m_domainFont);
    const qreal badge = badgeSize(QStringLiteral("Other"), m_badge).height();
    return qCeil(kPadding + kTile + 12 + 2 * title.lineSpacing() + 8 + domain.height() + 8 + badge + kPadding);
}

QSize GridCardDelegate::itemSize(int viewportWidth) const
{
    return {qMax(kColumns, viewportWidth / kColumns), cardHeight() + kGutter};
}

QRect GridCardDelegate::cardRect(const QRect& cellRect) const
{
    // Cells may be a little narrower than a third of the viewport; cards are laid out
    // on the viewport's full width.
    const int width = m_view->viewport()->width();
    const int cell = qMax(1, m_view->gridSize().isValid() ? m_view->gridSize().width() : width / kColumns);
    const int column = qBound(0, (cellRect.left() + cell / 2) / cell, kColumns - 1);
    const qreal cardWidth = (width - 2.0 * kSideMargin - (kColumns - 1) * kGutter) / kColumns;
    const int left = qRound(kSideMargin + column * (cardWidth + kGutter));
    const int right = qRound(kSideMargin + column * (cardWidth + kGutter) + cardWidth);
    return {left, cellRect.top() + kGutter / 2, qMax(1, right - left), cardHeight()};
}

QRect GridCardDelegate::hoverRect(const QRect& itemRect) const
{
    return cardRect(itemRect);
}

HitTarget GridCardDelegate::hitTest(const QRect& itemRect, const QPoint& pos, bool) const
{
    return cardRect(itemRect).contains(pos) ? HitTarget::card : HitTarget::none;
}

void GridCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AdvancedBrowsingEntry& entry = entryFor(index);
    const qreal hover = m_view->hoverProgress(index.row());
    const QRectF card = cardRect(option.rect);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Scale about the centre while hovered.
    const qreal scale = 1.0 + 0.02 * hover;
    painter->translate(card.center());
    painter->scale(scale, scale);
    painter->translate(-card.center());

    drawShadow(painter, card, 12, 4 + 4 * hover, QPointF(0, 2),
               Theme::Opacity::restingShadow + (Theme::Opacity::shadow - Theme::Opacity::restingShadow) * hover);
    painter->setPen(QPen(Theme::gray(Theme::Opacity::border), 1));
    painter->setBrush(Theme::white());
    painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    // Top row: globe tile, time on the right.
    drawGlobeTile(painter, QRectF(inner.left(), inner.top(), kTile, kTile), 8, 18);
    const QFontMetricsF timeFm(m_timeFont);
    const QRectF timeRect(inner.left() + kTile + 8, inner.top(), inner.width() - kTile - 8, kTile);
    painter->setFont(m_timeFont);
    painter->setPen(Theme::black(Theme::Opacity::tertiaryText));
    painter->drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      DateTexts::shortTime(entry.visitTime));

    // Title (up to two lines), domain, badge row.
    qreal y = inner.top() + kTile + 12;
    const QFontMetricsF titleFm(m_titleFont);
    painter->setFont(m_titleFont);
    painter->setPen(Theme::black());
    const QStringList lines = wrapLines(titleText(entry.title), m_titleFont, inner.width(), 2);
    for (int i = 0; i < lines.size(); ++i) {
        painter->drawText(QRectF(inner.left(), y + i * titleFm.lineSpacing(), inner.width(), titleFm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.at(i));
    }
    y += 2 * titleFm.lineSpacing() + 8;

    const QFontMetricsF domainFm(m_domainFont);
    drawElidedText(painter, QRectF(inner.left(), y, inner.width(), domainFm.height()), entry.domain, m_domainFont,
                   Theme::systemBlue());
    y += domainFm.height() + 8;

    const QSizeF badge = badgeSize(entry.category, m_badge);
    const QRectF badgeRect(inner.left(), y, badge.width(), badge.height());
    drawBadge(painter, badgeRect, entry.category, categoryColor(entry.category), m_badge);

    const QColor browserColor = getBrowserColor(entry.browser);
    const QFontMetricsF browserFm(m_browserFont);
    const qreal nameWidth
        = qMin(browserFm.horizontalAdvance(entry.browser), qMax<qreal>(0, inner.right() - badgeRect.right() - 8 - 14));
    const QRectF nameRect(inner.right() - nameWidth, y, nameWidth, badge.height());
    drawElidedText(painter, nameRect, entry.browser, m_browserFont, browserColor, Qt::AlignRight | Qt::AlignVCenter);
    drawSymbol(painter, QRectF(nameRect.left() - 4 - 10, y, 10, badge.height()), getBrowserIcon(entry.browser), 10,
               browserColor);

    painter->restore();
}

} // namespace quorvi::ui::history
