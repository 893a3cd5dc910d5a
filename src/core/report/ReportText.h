#pragma once

#include <QString>

namespace quorvi {

// A number with one digit after a full stop, whatever the locale ("%.1f").
QString oneDecimal(double value);

} // namespace quorvi
