#include "core/auth/CallbackUrl.h"

namespace quorvi {

namespace {
bool isSchemeText(QStringView s)
{
    if (s.isEmpty() || !(s.front().isLetter() && s.front().unicode() < 128))
        return false;
    for (QChar c : s) {
        const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

RawUrlParts rawUrlParts(const QString& text)
{
    RawUrlParts parts;
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || !isSchemeText(QStringView(text).left(colon)))
        return parts;
    parts.scheme = text.left(colon);

    // An authority follows only after "//".
    QStringView rest = QStringView(text).mid(colon + 1);
    if (!rest.startsWith(u"//"))
        return parts;
    rest = rest.mid(2);
    qsizetype end = rest.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QStringView authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0)
        authority = authority.mid(at + 1);
    // Drop a port, unless the host is a bracketed IPv6 literal without one.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close >= 0)
            authority = authority.left(close + 1);
    } else {
        const qsizetype portColon = authority.indexOf(u':');
        if (portColon >= 0)
            authority = authority.left(portColon);
    }
    if (!authority.isEmpty())
        parts.host = authority.toString();
    return parts;
}

bool isAuthCallbackUrl(const QString& text)
{
    const RawUrlParts parts = rawUrlParts(text);
    return parts.scheme == QStringLiteral("quorvi") && parts.host == QStringLiteral("auth");
}

bool hasOwnScheme(const QString& text)
{
    return rawUrlParts(text).scheme == QStringLiteral("quorvi");
}

} // namespace quorvi
