#include "core/state/ReportService.h"

#include <QTimeZone>
#include <QTimer>

#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "core/report/QuickStats.h"
#include "core/report/ReportGenerator.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryState.h"
#include "core/state/ReportState.h"

namespace quorvi {

ReportService::ReportService(FrameState& frame, const HistoryState& history, ReportState& state)
    : m_frame(frame)
    , m_history(history)
    , m_state(state)
{
}

ReportService::~ReportService() = default;

const QList<AdvancedBrowsingEntry>& ReportService::reportEntries() const
{
    return m_frame.pagesPreparedEntries() ? m_frame.preloadedData() : m_history.historyEntries();
}

void ReportService::generateWeeklyReport()
{
    const bool fromEntries = !reportEntries().isEmpty();
    if (!fromEntries && !m_frame.selectedProfile() && m_frame.installedBrowsers().isEmpty())
        return;
    m_state.setIsLoading(true);
    // Without loaded entries the report is made for the profile, which brings the Report
    // section back when it is done.
    QTimer::singleShot(platform::Delays::current().reportGeneration, &m_state,
                       [this, fromEntries] { finishGeneration(!fromEntries); });
}

void ReportService::generateWhenMissing()
{
    if (!m_state.report() && !reportEntries().isEmpty())
        generateWeeklyReport();
}

void ReportService::finishGeneration(bool showReportSection)
{
    m_state.setReport(ReportGenerator().generateWeeklyReport(reportInput(reportEntries())));
    m_state.setIsLoading(false);
    if (showReportSection)
        m_frame.setSelectedSection(AppSection::report);
}

qint64 ReportService::getTodayVisitCount() const
{
    return QuickStats::todayVisitCount(reportEntries(), platform::Clock::current(), QTimeZone::systemTimeZone());
}

int ReportService::getActiveHoursToday() const
{
    return QuickStats::activeHoursToday(reportEntries(), platform::Clock::current(), QTimeZone::systemTimeZone());
}

QString ReportService::getTopCategory() const
{
    return QuickStats::topCategory(reportEntries());
}

int ReportService::getFocusScore() const
{
    return QuickStats::focusScore(reportEntries());
}

} // namespace quorvi
