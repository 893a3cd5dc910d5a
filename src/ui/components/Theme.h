#pragma once

#include <QColor>
#include <QFont>

namespace quorvi::ui {

// Colours and fonts in one place.
namespace Theme {
QColor accent();
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);

// The shell's palette: black and gray at an opacity, and the named system colours.
QColor black(qreal opacity = 1.0);
QColor gray(qreal opacity = 1.0);
QColor white();
QColor systemBlue();
QColor systemGreen();
QColor systemOrange();
QColor systemRed();
QColor systemCyan();
QColor systemPurple();
// A colour as a style-sheet value ("rgba(r, g, b, a)").
QString css(const QColor& color);
// The interface font at a size in pixels (sizes in the layouts are given in pixels).
QFont uiFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
} // namespace Theme

} // namespace quorvi::ui
