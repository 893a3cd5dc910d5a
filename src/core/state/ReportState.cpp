#include "core/state/ReportState.h"

namespace quorvi {

ReportState::ReportState(QObject* parent)
    : QObject(parent)
{
}

} // namespace quorvi
