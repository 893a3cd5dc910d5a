#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace quorvi::ui {

// The one label maker: plain text (never rich text) in the theme's interface font at a
// pixel size and weight, in a colour.
//
//   auto* title = makeLabel(QStringLiteral("History"), 22, QFont::DemiBold, Theme::black(Theme::Opacity::strongText),
//   this);
QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
// Gives an existing label the font and colour makeLabel() would.
void styleLabel(QLabel* label, qreal pixelSize, QFont::Weight weight, const QColor& color);
// Changes a label's text colour only; the label is drawn in it wherever it sits, on a
// button or a card too.
void setLabelColor(QLabel* label, const QColor& color);
// Gives a widget a tool tip that shows the text literally, markup characters included. Every
// tool tip with text from outside (history, a server, the user) goes through here: Qt takes
// a tool tip that looks like markup as rich text.
void setPlainToolTip(QWidget* widget, const QString& text);

// A label showing one symbol of the icon set at a size, tinted. Its object name is
// "symbol:<name>", so tests can find it. (SymbolLabel.h has a label whose symbol can
// change.)
QLabel* makeSymbolLabel(const QString& name, qreal size, const QColor& tint, QWidget* parent = nullptr);

// A one-pixel horizontal rule in a colour (Theme::divider() for the usual hairline).
QWidget* makeDivider(const QColor& color, QWidget* parent = nullptr);

} // namespace quorvi::ui
