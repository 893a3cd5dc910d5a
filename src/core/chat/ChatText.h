#pragma once

#include <QString>

namespace quorvi {

// How the text of a chat message is shown.
namespace ChatText {

// An answer that starts with "#" loses its first line (a heading) and its blank lines, as
// long as another line remains; any other text is returned unchanged.
QString formatMessage(const QString& text);

// The answer as rich text: everything escaped, line breaks kept, and the inline Markdown
// of links, code spans and emphasis styled. Only http and https links become anchors; a
// link of any other kind shows its text alone. Raw HTML in the answer is shown as typed.
QString answerHtml(const QString& text);

// Answers at least this long are shown as plain text in a scrolling view, whose layout
// covers only the lines in sight; the rich text of a shorter answer is laid out whole.
inline constexpr qsizetype kLongAnswerLength = 32 * 1024;

// The longest line of a long answer's plain text.
inline constexpr qsizetype kLongAnswerLineLength = 4096;

// A long answer as plain text: formatMessage() applied, and every line longer than
// maxLine broken into lines of at most maxLine characters, each at its last blank (which
// the line feed replaces), or where no blank is, after maxLine characters (never inside
// a surrogate pair). A view lays out a line as one piece, so no line is left long enough
// to stall it.
QString longAnswerText(const QString& text, qsizetype maxLine = kLongAnswerLineLength);

// Whether a link may be opened: an http or https URL with a host.
bool isOpenableLink(const QString& url);

} // namespace ChatText

} // namespace quorvi
