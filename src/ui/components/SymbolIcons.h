#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorvi::ui {

// The one place that turns a symbol name ("clock", "magnifyingglass", "doc.on.doc", ...)
// into an image. Symbols are our own SVGs under resources/icons/<name>.svg, drawn in
// black on a transparent 24x24 canvas and tinted here. Rendered images are kept in the
// application's QPixmapCache, keyed by name, size, tint and scale, so rows and cards that
// repaint often render each symbol once.
bool hasSymbol(const QString& name);
// The symbol at a size in pixels, tinted; an unknown name draws a small ring.
QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString& name, const QColor& tint, int size = 16);
// Draws the symbol at a size in pixels, centred in the rectangle, sharp on the painter's
// device.
void drawSymbol(QPainter* painter, const QRectF& rect, const QString& name, qreal size, const QColor& tint);

} // namespace quorvi::ui
