#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quorvi::ui {

// The one place that turns a symbol name ("clock", "magnifyingglass", "doc.on.doc", ...)
// into an image. Symbols are our own SVGs under resources/icons/<name>.svg, drawn in
// black on a transparent 24x24 canvas and tinted here.
bool hasSymbol(const QString& name);
QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString& name, const QColor& tint, int size = 16);

} // namespace quorvi::ui
