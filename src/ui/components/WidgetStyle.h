#pragma once

#include <QColor>
#include <QString>

class QAbstractScrollArea;
class QVBoxLayout;
class QWidget;

namespace quorvi::ui {

// Small helpers that give widgets the look of Theme.h.

// Fills the widget's background with a colour.
void fillBackground(QWidget* widget, const QColor& color);

// A new plain page with a white background, the base of every section's screens.
QWidget* makeWhitePage(QWidget* parent = nullptr);

// Gives the scroll area the slim vertical scroll indicator of the theme.
void applySlimScrollBar(QAbstractScrollArea* area);

// Lays the area out as a block centred in it: flexible space, the block, flexible space,
// inside 20-pixel margins. Returns the block's layout, for the caller to fill. Used for
// the empty, loading and error states of a page.
QVBoxLayout* centredBlockLayout(QWidget* area, int outerSpacing, int spacing);

// The style sheet of a flat button tinted by a colour: the text in `text` on the tint at
// 10 %, deepening to 16 % under the pointer, with rounded corners.
QString tintedButtonStyle(const QColor& text, const QColor& tint);

} // namespace quorvi::ui
