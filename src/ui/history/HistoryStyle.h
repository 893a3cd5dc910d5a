#pragma once

#include <QColor>
#include <QLocale>
#include <QString>

#include "core/models/Timestamp.h"

namespace quorvi::ui::history {

// What the History section alone shows: category and browser colours, time and date
// texts. Colours and fonts in general come from ui/components/Theme.h.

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
