#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "core/models/Timestamp.h"

namespace quorvi {

// The instant's date alone in the locale's medium date style ("Mar 5, 2025" in US
// English, "05.03.2025" in German), as the date falls in the time zone.
QString mediumDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale);

// A number with one digit after a full stop, rounded as C's printf "%.1f" rounds
// the exact binary value, whatever the locale.
QString oneDecimal(double value);

} // namespace quorvi
