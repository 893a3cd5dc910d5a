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

// Whether a link may be opened: an http or https URL with a host.
bool isOpenableLink(const QString& url);

} // namespace ChatText

} // namespace quorvi
