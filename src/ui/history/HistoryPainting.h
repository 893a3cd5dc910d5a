#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "ui/components/SymbolIcons.h"

class QPainter;

namespace quorvi::ui::history {

// Drawing helpers shared by the rows and cards of the three layouts.

// The globe tile: a gray rounded square with the globe symbol in its centre.
void drawGlobeTile(QPainter* painter, const QRectF& rect, qreal radius, qreal symbolSize);

// A category badge: the text in the category's colour on the same colour at 10 %.
struct BadgeStyle {
    QFont font;
    qreal padX = 0;
    qreal padY = 0;
    qreal radius = 0;
};
QSizeF badgeSize(const QString& text, const BadgeStyle& style);
void drawBadge(QPainter* painter, const QRectF& rect, const QString& text, const QColor& color,
               const BadgeStyle& style);

// A soft drop shadow under a rounded rectangle.
void drawShadow(QPainter* painter, const QRectF& rect, qreal radius, qreal blur, const QPointF& offset, qreal opacity);

// Single-line text, elided at the right to fit the width; returns the width used.
qreal drawElidedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace quorvi::ui::history
