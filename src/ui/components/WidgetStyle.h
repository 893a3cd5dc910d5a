#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace quorvi::ui {

// Fills the widget's background with a colour.
void fillBackground(QWidget* widget, const QColor& color);

// The style sheet of a flat button tinted by a colour: the text in `text` on the tint at
// 10 %, deepening to 16 % under the pointer, with rounded corners.
QString tintedButtonStyle(const QColor& text, const QColor& tint);

} // namespace quorvi::ui
