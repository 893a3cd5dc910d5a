#include "core/state/HistoryLoading.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

HistoryLoading::HistoryLoading(MainWindowModel& model)
    : m_model(model)
{
}

HistoryLoading::~HistoryLoading() = default;

} // namespace quorvi
