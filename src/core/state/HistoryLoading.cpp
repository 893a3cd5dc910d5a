#include "core/state/HistoryLoading.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

HistoryLoading::HistoryLoading(MainWindowModel& model)
    : m_model(model)
{
}

HistoryLoading::~HistoryLoading() = default;

// Stand-ins until the merged loading lands.
void HistoryLoading::loadAllBrowserHistory()
{
}

void HistoryLoading::loadUniversalHistory()
{
}

void HistoryLoading::manualRefresh()
{
}

} // namespace quorvi
