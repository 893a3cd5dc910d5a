#include "ui/history/HistoryPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

void drawGlobeTile(QPainter* painter, const QRectF& rect, qreal radius, qreal symbolSize)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::gray(Theme::Opacity::tintFill));
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
    drawSymbol(painter, rect, QStringLiteral("globe"), symbolSize, Theme::black(Theme::Opacity::tertiaryText));
}

QSizeF badgeSize(const QString& text, const BadgeStyle& style)
{
    const QFontMetricsF fm(style.font);
    return {fm.horizontalAdvance(text) + 2 * style.padX, fm.height() + 2 * style.padY};
}

void drawBadge(QPainter* painter, const QRectF& rect, const QString& text, const QColor& color, const BadgeStyle& style)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::withOpacity(color, 0.1));
    painter->drawRoundedRect(rect, style.radius, style.radius);
    painter->setFont(style.font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}

void drawShadow(QPainter* painter, const QRectF& rect, qreal radius, qreal blur, const QPointF& offset, qreal opacity)
{
    // Layers of growing rounded rectangles, each faint, add up to a soft falloff.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const int steps = qMax(1, qRound(blur));
    const QRectF base = rect.translated(offset);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = i * blur / steps * 0.6;
        const qreal a = opacity * 2.0 / (steps + 1);
        painter->setBrush(Theme::black(a * (1.0 - qreal(i - 1) / steps)));
        painter->drawRoundedRect(base.adjusted(-grow, -grow * 0.5, grow, grow), radius + grow, radius + grow);
    }
    painter->restore();
}

qreal drawElidedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                     Qt::Alignment alignment)
{
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    return fm.horizontalAdvance(shown);
}

} // namespace quorvi::ui::history
