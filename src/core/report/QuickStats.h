#pragma once

#include <QList>
#include <QString>
#include <QTimeZone>

#include "core/models/HistoryEntry.h"

namespace quorvi::QuickStats {

// The report sidebar's four figures, counted over the loaded history as it is now.

// Entries whose visit falls on the same calendar day as now, in the time zone.
qint64 todayVisitCount(const QList<AdvancedBrowsingEntry>& entries, Timestamp now, const QTimeZone& zone);
// The number of distinct hours (0-24) of today's visits.
int activeHoursToday(const QList<AdvancedBrowsingEntry>& entries, Timestamp now, const QTimeZone& zone);
// The category with the most entries (the first one to reach that count on a tie);
// "Other" without entries.
QString topCategory(const QList<AdvancedBrowsingEntry>& entries);
// The whole percentage of entries in "Development", "Other" or "Search" (exact names),
// rounded down; 0 without entries.
int focusScore(const QList<AdvancedBrowsingEntry>& entries);

// The dashboard's "Time Spent" figure in hours over the report's entries: one for every 30,
// at least one.
qint64 timeSpentHours(qint64 reportEntryCount);

} // namespace quorvi::QuickStats
