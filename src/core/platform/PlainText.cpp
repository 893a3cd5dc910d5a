#include "core/platform/PlainText.h"

namespace quorvi::platform {

QString literalRichText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The opening tag makes Qt take the whole text as rich text; everything inside is
    // escaped, so the document holds one paragraph of literal characters.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace quorvi::platform
