#pragma once

#include <QList>
#include <QString>

namespace quorvi {

// The four sections of the main window, in sidebar order.
enum class AppSection {
    chat,
    history,
    report,
    settings
};
const QList<AppSection>& allAppSections();
QString sectionTitle(AppSection section); // "Chat", "History", "Report", "Settings"

// The three layouts of the History section.
enum class HistoryViewMode {
    timeline,
    grid,
    list
};
const QList<HistoryViewMode>& allHistoryViewModes();
QString viewModeValue(HistoryViewMode mode); // "timeline", "grid", "list"

// The history-size choices.
enum class HistoryTimeRange {
    count1k,
    count5k,
    count10k,
    count50k,
    count100k,
    allHistory
};
const QList<HistoryTimeRange>& allHistoryTimeRanges();
QString timeRangeLabel(HistoryTimeRange range); // "1,000" ... "All History"

inline size_t qHash(AppSection v, size_t seed = 0)
{
    return ::qHash(int(v), seed);
}
inline size_t qHash(HistoryViewMode v, size_t seed = 0)
{
    return ::qHash(int(v), seed);
}
inline size_t qHash(HistoryTimeRange v, size_t seed = 0)
{
    return ::qHash(int(v), seed);
}

} // namespace quorvi
