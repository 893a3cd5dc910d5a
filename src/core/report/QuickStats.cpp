#include "core/report/QuickStats.h"

#include <QHash>
#include <bitset>

#include "core/report/LocalCalendar.h"

namespace quorvi::QuickStats {

qint64 todayVisitCount(const QList<AdvancedBrowsingEntry>& entries, Timestamp now, const QTimeZone& zone)
{
    LocalCalendar calendar(zone);
    const qint64 today = calendar.at(now).day;
    qint64 count = 0;
    for (const AdvancedBrowsingEntry& e : entries) {
        if (calendar.at(e.visitTime).day == today)
            ++count;
    }
    return count;
}

int activeHoursToday(const QList<AdvancedBrowsingEntry>& entries, Timestamp now, const QTimeZone& zone)
{
    LocalCalendar calendar(zone);
    const qint64 today = calendar.at(now).day;
    std::bitset<24> hours;
    for (const AdvancedBrowsingEntry& e : entries) {
        const LocalCalendar::Local local = calendar.at(e.visitTime);
        if (local.day == today)
            hours.set(size_t(local.hour));
    }
    return int(hours.count());
}

QString topCategory(const QList<AdvancedBrowsingEntry>& entries)
{
    QHash<QString, qint64> counts;
    QString best = QStringLiteral("Other");
    qint64 bestCount = 0;
    for (const AdvancedBrowsingEntry& e : entries) {
        const qint64 count = ++counts[e.category];
        if (count > bestCount) {
            bestCount = count;
            best = e.category;
        }
    }
    return best;
}

int focusScore(const QList<AdvancedBrowsingEntry>& entries)
{
    if (entries.isEmpty())
        return 0;
    static const QStringList focus = {QStringLiteral("Development"), QStringLiteral("Other"), QStringLiteral("Search")};
    qint64 focused = 0;
    for (const AdvancedBrowsingEntry& e : entries) {
        if (focus.contains(e.category, Qt::CaseSensitive))
            ++focused;
    }
    // In integers: 29 of 100 is 29, where 29.0 / 100 * 100 in floating point is just below it.
    return int(focused * 100 / entries.size());
}

qint64 timeSpentHours(qint64 reportEntryCount)
{
    return qMax<qint64>(1, reportEntryCount / 30);
}

} // namespace quorvi::QuickStats
