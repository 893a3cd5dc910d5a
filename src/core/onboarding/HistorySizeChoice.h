#pragma once

#include <QHash>
#include <QString>
#include <optional>

#include "core/models/AppEnums.h"

namespace quorvi {

// The figures of the size choice page: how many entries each choice takes, the processing
// time estimate and the number texts.
class HistorySizeChoice {
public:
    // The number of entries a choice takes at most; none for "All History".
    static std::optional<qint64> limit(HistoryTimeRange range);
    // "Process 1,000 most recent entries", ..., "Process complete browsing history".
    static QString descriptionLine(HistoryTimeRange range);
    // The symbol of the choice's card ("1.circle", ..., "infinity.circle").
    static QString symbolName(HistoryTimeRange range);
    // Every choice's count for a total: min(total, limit), the total for "All History".
    static QHash<HistoryTimeRange, qint64> calculateTimeRangeCounts(qint64 totalHistoryCount);
    // "1 minute", "5 minutes", "1 hour", "2 hours", "1h 40m": a minute per 1,000 entries,
    // at least one.
    static QString estimatedTime(qint64 count);
};

// A count in decimal style with the current locale's grouping separator ("10,000").
QString formatNumber(qint64 value);

} // namespace quorvi
