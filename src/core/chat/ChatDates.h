#pragma once

#include <QString>

#include "core/models/Timestamp.h"

namespace quorvi {

// The date and time texts of the chat, in the user's locale and local time zone.
namespace ChatDates {
// "Jul 14, 2025 at 3:28 PM": the date with an abbreviated month, and hours and minutes.
QString abbreviatedDateTime(Timestamp time);
// "Monday, July 14, 2025 at 3:28 PM": the full date with its weekday, and hours and minutes.
QString completeDateTime(Timestamp time);
// "Jul 14, 2025": the date alone, month abbreviated.
QString mediumDate(Timestamp time);
// "3:28 PM": hours and minutes.
QString shortTime(Timestamp time);
// The English name of the local weekday: "Sunday" .. "Saturday".
QString englishWeekday(Timestamp time);
} // namespace ChatDates

} // namespace quorvi
