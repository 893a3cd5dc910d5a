#include "core/report/ReportText.h"

namespace quorvi {

QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

} // namespace quorvi
