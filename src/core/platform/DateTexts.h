#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "core/models/Timestamp.h"

// Every date and time text the application shows or writes, in one place. Unless a zone
// and locale are given, texts are in the user's locale (QLocale's default) and the local
// time zone. Safe to call from any thread.
namespace quorvi::DateTexts {

// The locale's short time format reduced to hours and minutes ("h:mm AP", "HH:mm").
QString shortTimeFormat(const QLocale& locale);
// "3:28 PM": hours and minutes.
QString shortTime(Timestamp time);
// "Jul 14, 2025": the locale's long date without the weekday and with abbreviated month
// names ("14. Juli 2025" in German keeps its order and punctuation).
QString abbreviatedDate(Timestamp time);
// "Jul 14, 2025 at 3:28 PM": the abbreviated date, and hours and minutes.
QString abbreviatedDateTime(Timestamp time);
// "Monday, July 14, 2025 at 3:28 PM": the full date with its weekday, and hours and minutes.
QString completeDateTime(Timestamp time);
// The English name of the local weekday: "Sunday" .. "Saturday".
QString englishWeekday(Timestamp time);

// The instant's date alone in the locale's medium date style as ICU writes it ("Mar 5,
// 2025" in US English, "05.03.2025" in German), as the date falls in the time zone.
QString mediumDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale);
// The instant's date alone in the locale's abbreviated style: the month's short name, the
// day and the year as ICU's best pattern for the skeleton "yMMMd" writes them ("Jul 14,
// 2025" in US English, "14. Juli 2025" in German), as the date falls in the time zone.
QString abbreviatedDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale);

} // namespace quorvi::DateTexts
