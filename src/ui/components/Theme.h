#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace quorvi::ui {

// The look of every view in one place: the palette, the interface font and the slim
// scroll bar. Views take their colours and fonts from here and never spell out values
// of their own, so a section added later looks like the ones that exist.
//
//   label->setFont(Theme::uiFont(14, QFont::Medium));
//   painter.setBrush(Theme::withOpacity(Theme::systemBlue(), 0.1));
namespace Theme {

// --- Colours (the platform's standard palette, light mode) ---
QColor black(qreal opacity = 1.0); // text and hairlines: black at an opacity
QColor gray(qreal opacity = 1.0);  // the system gray (142, 142, 147) at an opacity
QColor white();                    // page and card backgrounds
QColor accent();                   // the accent blue of selected controls
QColor systemBlue();
QColor systemGreen();
QColor systemOrange();
QColor systemRed();
QColor systemCyan();
QColor systemPurple();
QColor systemPink();
// The colour with its opacity multiplied by `opacity` (0 to 1).
QColor withOpacity(const QColor& color, qreal opacity);
// The colour with its opacity set to `alpha` (0 to 1), whatever it was.
QColor withAlpha(QColor color, qreal alpha);
// The hairline between rows and blocks (black at 10 %).
QColor divider();
// A colour as a style-sheet value ("rgba(r, g, b, a)").
QString css(const QColor& color);

// --- Fonts ---
// The interface font at a size in pixels (layout sizes are device-independent pixels).
QFont uiFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// --- Scroll bars ---
// The style sheet of the slim vertical scroll indicator used in place of the desktop
// style's full scroll bar; see applySlimScrollBar() in WidgetStyle.h.
QString slimScrollBarStyleSheet();

} // namespace Theme

} // namespace quorvi::ui
