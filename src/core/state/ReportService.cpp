#include "core/state/ReportService.h"

#include <QTimeZone>
#include <QTimer>

#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "core/report/QuickStats.h"
#include "core/report/ReportGenerator.h"
#include "core/state/MainWindowModel.h"

namespace quorvi {

ReportService::ReportService(MainWindowModel& model)
    : m_model(model)
{
}

ReportService::~ReportService() = default;

void ReportService::generateWeeklyReport()
{
    MainWindowState& state = m_model.state();
    const bool fromEntries = !state.historyEntries().isEmpty();
    if (!fromEntries && !state.selectedProfile() && state.installedBrowsers().isEmpty())
        return;
    state.setIsLoading(true);
    // Without loaded entries the report is made for the profile, which brings the Report
    // section back when it is done.
    QTimer::singleShot(platform::Delays::current().reportGeneration, &m_model,
                       [this, fromEntries] { finishGeneration(!fromEntries); });
}

void ReportService::finishGeneration(bool showReportSection)
{
    MainWindowState& state = m_model.state();
    state.setReport(ReportGenerator().generateWeeklyReport(reportInput(state.historyEntries())));
    state.setIsLoading(false);
    if (showReportSection)
        state.setSelectedSection(AppSection::report);
}

qint64 ReportService::getTodayVisitCount() const
{
    return QuickStats::todayVisitCount(m_model.state().historyEntries(), platform::Clock::current(),
                                       QTimeZone::systemTimeZone());
}

int ReportService::getActiveHoursToday() const
{
    return QuickStats::activeHoursToday(m_model.state().historyEntries(), platform::Clock::current(),
                                        QTimeZone::systemTimeZone());
}

QString ReportService::getTopCategory() const
{
    return QuickStats::topCategory(m_model.state().historyEntries());
}

int ReportService::getFocusScore() const
{
    return QuickStats::focusScore(m_model.state().historyEntries());
}

} // namespace quorvi
