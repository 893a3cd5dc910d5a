#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace quorvi::ui {

// Fills the widget's background with a colour.
void fillBackground(QWidget* widget, const QColor& color);

// Switches the drop shadows of the widget's descendants off or on. A widget that fades
// through an opacity effect turns them off meanwhile: Qt cannot draw an effect inside another.
void setInnerShadowsEnabled(QWidget* widget, bool enabled);
// Switches off every effect of the widget's descendants, for a widget fading out for good.
void switchOffInnerEffects(QWidget* widget);

// The style sheet of a flat button tinted by a colour: the text in `text` on the tint at
// 10 %, deepening to 16 % under the pointer, with rounded corners.
QString tintedButtonStyle(const QColor& text, const QColor& tint);

} // namespace quorvi::ui
