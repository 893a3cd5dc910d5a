#include "core/state/HistoryBrowsing.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

HistoryBrowsing::HistoryBrowsing(MainWindowModel& model)
    : m_model(model)
{
}

HistoryBrowsing::~HistoryBrowsing() = default;

void HistoryBrowsing::updateCategoriesFromRealData()
{
}

} // namespace quorvi
