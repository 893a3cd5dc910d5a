#pragma once

#include <QString>

namespace quorvi::ui::history {

// The two actions of every row and card. Both take the entry's URL text as stored.
// Copy: clears the clipboard and puts the text on it, whatever it holds.
void copyEntryUrl(const QString& urlText);
// Open: hands a web address (http or https) to the default browser; any other text
// opens nothing.
void openEntryUrl(const QString& urlText);

} // namespace quorvi::ui::history
