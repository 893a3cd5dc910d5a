#include "ui/history/HistoryPainting.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/SymbolIcons.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

QPixmap cachedSymbol(const QString& name, qreal size, const QColor& tint, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const int px = qRound(size);
    const QString key = name + QLatin1Char('|') + QString::number(px) + QLatin1Char('|')
        + QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 512)
        cache.clear();
    const QPixmap pixmap = symbolPixmap(name, px, tint, devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

void drawSymbol(QPainter* painter, const QRectF& rect, const QString& name, qreal size, const QColor& tint)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = cachedSymbol(name, size, tint, qMax<qreal>(dpr, 1.0) * 2.0);
    const QSizeF s(qRound(size), qRound(size));
    const QRectF target(rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
    painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

void drawGlobeTile(QPainter* painter, const QRectF& rect, qreal radius, qreal symbolSize)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(SystemColor::gray(), 0.1));
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
    drawSymbol(painter, rect, QStringLiteral("globe"), symbolSize, black(0.5));
}

QSizeF badgeSize(const QString& text, const BadgeStyle& style)
{
    const QFontMetricsF fm(style.font);
    return {fm.horizontalAdvance(text) + 2 * style.padX, fm.height() + 2 * style.padY};
}

void drawBadge(QPainter* painter, const QRectF& rect, const QString& text, const QColor& color,
               const BadgeStyle& style)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(color, 0.1));
    painter->drawRoundedRect(rect, style.radius, style.radius);
    painter->setFont(style.font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}

void drawShadow(QPainter* painter, const QRectF& rect, qreal radius, qreal blur, const QPointF& offset,
                qreal opacity)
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
        painter->setBrush(black(a * (1.0 - qreal(i - 1) / steps)));
        painter->drawRoundedRect(base.adjusted(-grow, -grow * 0.5, grow, grow), radius + grow, radius + grow);
    }
    painter->restore();
}

qreal drawElidedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color, Qt::Alignment alignment)
{
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    return fm.horizontalAdvance(shown);
}

} // namespace quorvi::ui::history
