#include "core/state/ReportService.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

ReportService::ReportService(MainWindowModel& model)
    : m_model(model)
{
}

ReportService::~ReportService() = default;

} // namespace quorvi
