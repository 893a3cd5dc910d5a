#include "core/history/UrlHelpers.h"

namespace quorvi {

const QStringList& categoryNames()
{
    static const QStringList names = {
        QStringLiteral("Entertainment"), QStringLiteral("Development"),  QStringLiteral("Search"),
        QStringLiteral("Shopping"),      QStringLiteral("Social Media"), QStringLiteral("News"),
        QStringLiteral("Other"),
    };
    return names;
}

QString extractDomain(const QString& url)
{
    return url.isEmpty() ? QStringLiteral("Unknown") : url;
}

QString categorizeURL(const QString&)
{
    return QStringLiteral("Other");
}

QString timeAgo(Timestamp)
{
    return QStringLiteral("now");
}

} // namespace quorvi
