#include "core/history/BrowserReader.h"

namespace quorvi {

QList<BrowsingEntry> BrowserReader::getDetailedHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    return readHistory(profile, limit, offset).rows;
}

QString historyFileName(SupportedBrowser browser)
{
    switch (browser) {
    case SupportedBrowser::firefox: return QStringLiteral("places.sqlite");
    case SupportedBrowser::safari: return QStringLiteral("History.db");
    default: return QStringLiteral("History");
    }
}

} // namespace quorvi
