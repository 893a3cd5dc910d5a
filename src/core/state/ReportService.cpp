#include "core/state/ReportService.h"

#include <QTimer>

#include "core/platform/Delays.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryState.h"
#include "core/state/ReportState.h"

namespace quorvi {

ReportService::ReportService(const FrameState& frame, const HistoryState& history, ReportState& state)
    : m_frame(frame)
    , m_history(history)
    , m_state(state)
{
}

ReportService::~ReportService() = default;

void ReportService::generateWeeklyReport()
{
    const bool fromEntries = !m_history.historyEntries().isEmpty();
    if (!fromEntries && !m_frame.selectedProfile() && m_frame.installedBrowsers().isEmpty())
        return;
    m_state.setIsLoading(true);
    ReportState* state = &m_state;
    QTimer::singleShot(platform::Delays::current().reportGeneration, state, [state] { state->setIsLoading(false); });
}

void ReportService::generateWhenMissing()
{
    if (!m_state.report() && !m_history.historyEntries().isEmpty())
        generateWeeklyReport();
}

} // namespace quorvi
