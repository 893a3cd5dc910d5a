#include "core/auth/CallbackUrl.h"

#include "core/history/UrlHelpers.h"

namespace quorvi {

RawUrlParts rawUrlParts(const QString& text)
{
    RawUrlParts parts;
    const UrlParts url = parseHost(text);
    if (url.scheme.isEmpty())
        return parts;
    parts.scheme = url.scheme.toString();
    if (url.hasAuthority && !url.host.isEmpty())
        parts.host = url.host.toString();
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
