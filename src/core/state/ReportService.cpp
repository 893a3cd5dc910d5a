#include "core/state/ReportService.h"

#include <QTimer>

#include "core/platform/Delays.h"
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
    QTimer::singleShot(platform::Delays::current().reportGeneration, &m_model,
                       [this] { m_model.state().setIsLoading(false); });
}

} // namespace quorvi
