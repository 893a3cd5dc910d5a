#include "core/history/FirefoxBrowserReader.h"

#include <algorithm>

#include "core/history/DirectoryListing.h"
#include "core/history/VisitRowReader.h"
#include "core/platform/Console.h"

namespace quorvi {

namespace {
// Places without visits (bookmarks never opened) drop out of the join; visit times are
// microseconds since 1970.
const VisitQuery kFirefoxVisits = {
    "SELECT moz_places.url, moz_places.title, moz_historyvisits.visit_date, moz_places.visit_count, moz_places.id"
    " FROM moz_places INNER JOIN moz_historyvisits ON moz_places.id = moz_historyvisits.place_id"
    " ORDER BY moz_historyvisits.visit_date DESC LIMIT ?1 OFFSET ?2",
    VisitTimeUnit::unixMicros,
    VisitTitle::perUrl,
    HistoryDatabaseCopy::Companions::writeAheadLog,
    {"moz_places", "moz_historyvisits"},
};
} // namespace

FirefoxBrowserReader::FirefoxBrowserReader(BrowserPlatform platform)
    : m_platform(platform)
{
}

QList<BrowserProfile> FirefoxBrowserReader::getAllProfiles() const
{
    QList<BrowserProfile> profiles;
    // Both profile folders of the install: ~/.mozilla/firefox and the one in the
    // configuration folder (or their counterparts inside a sandbox).
    for (const QString& folder : browserDataFolders(SupportedBrowser::firefox, m_platform)) {
        if (folder.isEmpty() || !pathExists(folder))
            continue;
        QString error;
        const auto names = listDirectory(folder, &error);
        if (!names) {
            platform::printLine(QStringLiteral("Error reading Firefox profiles: ") + error);
            continue;
        }
        for (const QString& name : *names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!pathExists(path + QStringLiteral("/places.sqlite")))
                continue;
            // A folder name already listed from the other profile folder would give two
            // profiles one id; the later one is told apart by its full path.
            const bool taken = std::any_of(profiles.cbegin(), profiles.cend(),
                                           [&name](const BrowserProfile& p) { return p.id == name; });
            profiles.append({taken ? path : name, QStringLiteral("Firefox Profile"), SupportedBrowser::firefox, path});
        }
    }
    return profiles;
}

HistoryReadResult FirefoxBrowserReader::readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    return readVisitRows(profile.path + QStringLiteral("/places.sqlite"), kFirefoxVisits, profile.name, limit, offset);
}

} // namespace quorvi
