#include "core/models/AppEnums.h"

namespace quorvi {

const QList<AppSection>& allAppSections()
{
    static const QList<AppSection> all
        = {AppSection::chat, AppSection::history, AppSection::report, AppSection::settings};
    return all;
}

QString sectionTitle(AppSection section)
{
    switch (section) {
    case AppSection::chat: return QStringLiteral("Chat");
    case AppSection::history: return QStringLiteral("History");
    case AppSection::report: return QStringLiteral("Report");
    case AppSection::settings: return QStringLiteral("Settings");
    }
    return {};
}

const QList<HistoryViewMode>& allHistoryViewModes()
{
    static const QList<HistoryViewMode> all = {HistoryViewMode::timeline, HistoryViewMode::grid, HistoryViewMode::list};
    return all;
}

QString viewModeValue(HistoryViewMode mode)
{
    switch (mode) {
    case HistoryViewMode::timeline: return QStringLiteral("timeline");
    case HistoryViewMode::grid: return QStringLiteral("grid");
    case HistoryViewMode::list: return QStringLiteral("list");
    }
    return {};
}

const QList<HistoryTimeRange>& allHistoryTimeRanges()
{
    static const QList<HistoryTimeRange> all
        = {HistoryTimeRange::count1k,  HistoryTimeRange::count5k,   HistoryTimeRange::count10k,
           HistoryTimeRange::count50k, HistoryTimeRange::count100k, HistoryTimeRange::allHistory};
    return all;
}

QString timeRangeLabel(HistoryTimeRange range)
{
    switch (range) {
    case HistoryTimeRange::count1k: return QStringLiteral("1,000");
    case HistoryTimeRange::count5k: return QStringLiteral("5,000");
    case HistoryTimeRange::count10k: return QStringLiteral("10,000");
    case HistoryTimeRange::count50k: return QStringLiteral("50,000");
    case HistoryTimeRange::count100k: return QStringLiteral("100,000");
    case HistoryTimeRange::allHistory: return QStringLiteral("All History");
    }
    return {};
}

} // namespace quorvi
