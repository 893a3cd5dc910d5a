#include "core/history/SafariBrowserReader.h"

#include "core/history/DirectoryListing.h"
#include "core/history/VisitRowReader.h"

namespace quorvi {

namespace {
// The title is that of the visit; visit times are real seconds since 2001-01-01.
const VisitQuery kSafariVisits = {
    "SELECT history_items.url, history_visits.title, history_visits.visit_time, history_items.visit_count, "
    "history_items.id"
    " FROM history_items INNER JOIN history_visits ON history_items.id = history_visits.history_item"
    " ORDER BY history_visits.visit_time DESC LIMIT ?1 OFFSET ?2",
    VisitTimeUnit::referenceSeconds,
    VisitTitle::perVisit,
    HistoryDatabaseCopy::Companions::writeAheadLog,
    {"history_items", "history_visits"},
};
} // namespace

SafariBrowserReader::SafariBrowserReader(BrowserPlatform platform)
    : m_platform(platform)
{
}

QList<BrowserProfile> SafariBrowserReader::getAllProfiles() const
{
    const QString folder = browserDataFolder(SupportedBrowser::safari, m_platform);
    if (folder.isEmpty() || !pathExists(folder + QStringLiteral("/History.db")))
        return {};
    return {{QStringLiteral("safari-default"), QStringLiteral("Safari"), SupportedBrowser::safari, folder}};
}

HistoryReadResult SafariBrowserReader::readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    return readVisitRows(profile.path + QStringLiteral("/History.db"), kSafariVisits, profile.name, limit, offset);
}

} // namespace quorvi
