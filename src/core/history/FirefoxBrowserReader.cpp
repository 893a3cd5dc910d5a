#include "core/history/FirefoxBrowserReader.h"

#include "core/history/DirectoryListing.h"
#include "core/history/VisitRowReader.h"
#include "core/platform/Console.h"

namespace quorvi {

namespace {
// Places without visits (bookmarks never opened) drop out of the join; visit times are
// microseconds since 1970.
const VisitQuery kFirefoxVisits = {
    "SELECT moz_places.url, moz_places.title, moz_historyvisits.visit_date, moz_places.visit_count"
    " FROM moz_places INNER JOIN moz_historyvisits ON moz_places.id = moz_historyvisits.place_id"
    " ORDER BY moz_historyvisits.visit_date DESC LIMIT ?1 OFFSET ?2",
    VisitTimeUnit::unixMicros,
    HistoryDatabaseCopy::Companions::writeAheadLog,
};
} // namespace

FirefoxBrowserReader::FirefoxBrowserReader(BrowserPlatform platform)
    : m_platform(platform)
{
}

QList<BrowserProfile> FirefoxBrowserReader::getAllProfiles() const
{
    QList<BrowserProfile> profiles;
    const QString folder = browserDataFolder(SupportedBrowser::firefox, m_platform);
    if (folder.isEmpty() || !pathExists(folder))
        return profiles;
    QString error;
    const auto names = listDirectory(folder, &error);
    if (!names) {
        platform::printLine(QStringLiteral("Error reading Firefox profiles: ") + error);
        return profiles;
    }
    for (const QString& name : *names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (pathExists(path + QStringLiteral("/places.sqlite")))
            profiles.append({name, QStringLiteral("Firefox Profile"), SupportedBrowser::firefox, path});
    }
    return profiles;
}

HistoryReadResult FirefoxBrowserReader::readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    return readVisitRows(profile.path + QStringLiteral("/places.sqlite"), kFirefoxVisits, profile.name, limit,
                         offset);
}

QString FirefoxBrowserReader::historyFileName() const
{
    return QStringLiteral("places.sqlite");
}

} // namespace quorvi
