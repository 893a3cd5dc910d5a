#pragma once

#include <QString>

namespace quorvi {

// A number with one digit after a full stop, rounded as C's printf "%.1f" rounds
// the exact binary value, whatever the locale.
QString oneDecimal(double value);

} // namespace quorvi
