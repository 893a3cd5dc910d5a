#pragma once

#include <QColor>
#include <QString>

namespace quorvi::ui::history {

// What the History section alone shows: category and browser colours, entry titles.
// Colours and fonts in general come from ui/components/Theme.h; time and date texts from
// core/platform/DateTexts.h.

// Category text to colour; exact comparison, anything unnamed is gray.
QColor categoryColor(const QString& category);
// Browser display name to symbol name and colour (compared lower-cased).
QString getBrowserIcon(const QString& browser);
QColor getBrowserColor(const QString& browser);

// The title shown for an entry: "Untitled" for the empty text.
QString titleText(const QString& title);

} // namespace quorvi::ui::history
