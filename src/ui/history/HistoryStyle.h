#pragma once

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QString>

#include "core/models/Timestamp.h"

namespace quorvi::ui::history {

// Named colours of the History section (the platform's standard palette, light mode).
namespace SystemColor {
QColor blue();
QColor green();
QColor orange();
QColor purple();
QColor pink();
QColor red();
QColor gray();
} // namespace SystemColor

// A colour with an opacity from 0 to 1.
QColor withOpacity(const QColor& color, qreal opacity);
// Black at an opacity.
QColor black(qreal opacity = 1.0);
// The hairline between rows.
QColor dividerColor();

// The system font at a size in layout units (the view sizes are given in them).
QFont historyFont(qreal size, QFont::Weight weight = QFont::Normal);

// Category text to colour; exact comparison, anything unnamed is gray.
QColor categoryColor(const QString& category);
// Browser display name to symbol name and colour (compared lower-cased).
QString getBrowserIcon(const QString& browser);
QColor getBrowserColor(const QString& browser);

// The locale's short time format without seconds.
QString shortTimeFormat(const QLocale& locale);
// The visit time as hour and minute in the user's locale (no date).
QString shortTimeText(const Timestamp& time);
// The visit date, abbreviated, in the user's locale (no time), such as "Jan 5, 2025".
QString abbreviatedDateText(const Timestamp& time);
// The title shown for an entry: "Untitled" for the empty text.
QString titleText(const QString& title);

} // namespace quorvi::ui::history
