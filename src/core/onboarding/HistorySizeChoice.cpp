#include "core/onboarding/HistorySizeChoice.h"

#include <QLocale>

namespace quorvi {

std::optional<qint64> HistorySizeChoice::limit(HistoryTimeRange range)
{
    switch (range) {
    case HistoryTimeRange::count1k: return 1000;
    case HistoryTimeRange::count5k: return 5000;
    case HistoryTimeRange::count10k: return 10000;
    case HistoryTimeRange::count50k: return 50000;
    case HistoryTimeRange::count100k: return 100000;
    case HistoryTimeRange::allHistory: return std::nullopt;
    }
    return std::nullopt;
}

QString HistorySizeChoice::descriptionLine(HistoryTimeRange range)
{
    if (range == HistoryTimeRange::allHistory)
        return QStringLiteral("Process complete browsing history");
    return QStringLiteral("Process %1 most recent entries").arg(timeRangeLabel(range));
}

QString HistorySizeChoice::symbolName(HistoryTimeRange range)
{
    switch (range) {
    case HistoryTimeRange::count1k: return QStringLiteral("1.circle");
    case HistoryTimeRange::count5k: return QStringLiteral("5.circle");
    case HistoryTimeRange::count10k: return QStringLiteral("10.circle");
    case HistoryTimeRange::count50k: return QStringLiteral("50.circle");
    case HistoryTimeRange::count100k: return QStringLiteral("100.circle");
    case HistoryTimeRange::allHistory: return QStringLiteral("infinity.circle");
    }
    return {};
}

QHash<HistoryTimeRange, qint64> HistorySizeChoice::calculateTimeRangeCounts(qint64 totalHistoryCount)
{
    QHash<HistoryTimeRange, qint64> counts;
    for (HistoryTimeRange range : allHistoryTimeRanges()) {
        const auto cap = limit(range);
        counts.insert(range, cap ? std::min(totalHistoryCount, *cap) : totalHistoryCount);
    }
    return counts;
}

QString HistorySizeChoice::estimatedTime(qint64 count)
{
    const qint64 minutes = count < 1000 ? 1 : count / 1000;
    if (minutes < 60)
        return QStringLiteral("%1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QStringLiteral("%1 hour%2").arg(hours).arg(hours == 1 ? "" : "s");
    return QStringLiteral("%1h %2m").arg(hours).arg(rest);
}

QString formatNumber(qint64 value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = locale.toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}

} // namespace quorvi
