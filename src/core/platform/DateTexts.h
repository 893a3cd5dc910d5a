#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "core/models/Timestamp.h"

// Every date and time text the application shows or writes, in one place. Unless a zone
// and locale are given, texts are in the user's locale (QLocale's default) and the local
// time zone; ages are fixed English texts. Safe to call from any thread.
namespace quorvi::DateTexts {

// The locale's short time format reduced to hours and minutes ("h:mm AP", "HH:mm").
QString shortTimeFormat(const QLocale& locale);
// "3:28 PM": hours and minutes.
QString shortTime(Timestamp time);
// The date in the locale's abbreviated style, the one every abbreviated date shares: the
// month's short name, the day and the year as ICU's best pattern for the skeleton "yMMMd"
// writes them ("Jul 14, 2025" in US English and the C locale, "14. Juli 2025" in German).
QString abbreviatedDate(const QDate& date, const QLocale& locale);
// The local date of the time in the user's locale, as above.
QString abbreviatedDate(Timestamp time);
// The instant's date as it falls in the time zone, as above.
QString abbreviatedDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale);
// "Jul 14, 2025 at 3:28 PM": the abbreviated date, and hours and minutes.
QString abbreviatedDateTime(Timestamp time);
// "Monday, July 14, 2025 at 3:28 PM": the full date with its weekday, and hours and minutes.
QString completeDateTime(Timestamp time);
// "Monday, July 14, 2025 at 3:28:07 PM": the full date with its weekday, and the locale's
// short time with seconds added after the minutes where it has none.
QString completeDateTimeWithSeconds(Timestamp time);
// The locale's name of the local weekday ("Monday", "Mittwoch").
QString weekdayName(Timestamp time);
// The English weekday names, Sunday first, whatever the user's language.
const QStringList& englishWeekdayNames();
// The English name of the local weekday: "Sunday" .. "Saturday".
QString englishWeekday(Timestamp time);
// "2025-03-05 14:07:09 +0000": the instant in UTC, in whole seconds rounded towards the past.
QString utcDateTime(Timestamp instant);

// The instant's date alone in the locale's medium date style as ICU writes it ("Mar 5,
// 2025" in US English, "05.03.2025" in German), as the date falls in the time zone.
QString mediumDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale);

// A short age of the date relative to the clock's current time ("now", "5m ago", ...).
QString timeAgo(Timestamp date);
// The age of a visit in words ("just now", "5 minutes ago", "yesterday", "last Monday", ...);
// from a year on "on " and the visit's local date in the user's medium date style.
QString timeAgoDetailed(Timestamp visit, Timestamp now);
// "<n> <unit>[s] ago" in minutes, hours, days or weeks, relative to the clock's current time.
QString getRelativeTimeDescription(Timestamp date);

} // namespace quorvi::DateTexts
