#include "core/report/ReportText.h"

#include <charconv>

namespace quorvi {

QString oneDecimal(double value)
{
    // std::to_chars rounds the exact binary value to nearest, ties to even, as C's
    // printf does (6.25 gives "6.2", 0.15 gives "0.1"), and never looks at the
    // locale. QString::asprintf rounds ties away from zero.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace quorvi
