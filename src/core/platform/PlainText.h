#pragma once

#include <QString>

namespace quorvi::platform {

// Rich text that shows `text` exactly as written, for the places where Qt guesses the
// format from the text itself (tool tips, message boxes): a visited domain, a page title or
// a server's message holding "<img src=...>" is then shown, never interpreted (an image
// source is read from disk while the tip shows). Line breaks and runs of spaces are kept,
// long lines are not wrapped, as with plain text. The empty text stays empty, so a widget
// given it has no tool tip.
QString literalRichText(const QString& text);

} // namespace quorvi::platform
