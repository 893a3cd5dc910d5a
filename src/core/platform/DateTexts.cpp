#include "core/platform/DateTexts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <optional>
#include <string_view>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include "core/platform/Clock.h"

namespace quorvi::DateTexts {

namespace {

QString dateTimeSeparator(const QLocale& locale)
{
    return locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
}

QString abbreviatedDateFormat(const QLocale& locale)
{
    // "January 5, 2025" becomes "Jan 5, 2025", "Sonntag, 5. Januar 2025" becomes "5. Jan. 2025".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// A format derived from the locale, kept per thread for the locale last asked for: rows
// and cards ask for it once per visit painted.
template <QString (*derive)(const QLocale&)> QString cachedFormat(const QLocale& locale)
{
    thread_local QString localeName;
    thread_local QString format;
    if (format.isEmpty() || localeName != locale.name()) {
        format = derive(locale);
        localeName = locale.name();
    }
    return format;
}

QByteArray icuLocaleName(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QByteArray("en_US_POSIX") : locale.name().toLatin1();
}

// The instant's date as ICU formats it in the locale and time zone: in a date style, or with
// the pattern when the style is UDAT_PATTERN. Nothing when ICU cannot.
std::optional<QString> icuDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale,
                               UDateFormatStyle dateStyle, std::u16string_view pattern)
{
    const QString zoneId = QString::fromLatin1(zone.isValid() ? zone.id() : QByteArray("UTC"));
    const UDateFormatStyle timeStyle = dateStyle == UDAT_PATTERN ? UDAT_PATTERN : UDAT_NONE;
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(timeStyle, dateStyle, icuLocaleName(locale).constData(),
                                    reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()),
                                    pattern.data(), int32_t(pattern.size()), &status);
    if (!format)
        return std::nullopt;
    std::optional<QString> text;
    if (U_SUCCESS(status)) {
        UChar buffer[128];
        const UDate millis = UDate(instant.unixMicros()) / 1000.0;
        const int32_t length = udat_format(format, millis, buffer, 128, nullptr, &status);
        if (U_SUCCESS(status) && length > 0 && length <= 128)
            text = QString(reinterpret_cast<const QChar*>(buffer), length);
    }
    udat_close(format);
    return text;
}

// The abbreviated date in the format derived for the locale, or the locale's short date
// where that format gives nothing.
QString abbreviatedDateIn(const QDate& date, const QLocale& locale, const QString& format)
{
    const QString text = locale.toString(date, format).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
}

QString counted(qint64 count, const char* unit)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) + (count == 1 ? "" : "s")
        + QStringLiteral(" ago");
}

} // namespace

QString shortTimeFormat(const QLocale& locale)
{
    // The locale's short time, reduced to hour and minute where it also shows seconds.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format.trimmed();
}

QString shortTime(Timestamp time)
{
    const QLocale locale;
    return locale.toString(time.toLocalDateTime().time(), cachedFormat<shortTimeFormat>(locale));
}

QString abbreviatedDate(Timestamp time)
{
    const QLocale locale;
    return abbreviatedDateIn(time.toLocalDateTime().date(), locale, cachedFormat<abbreviatedDateFormat>(locale));
}

QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    return abbreviatedDateIn(date, locale, abbreviatedDateFormat(locale));
}

QString abbreviatedDateTime(Timestamp time)
{
    return abbreviatedDate(time) + dateTimeSeparator(QLocale()) + shortTime(time);
}

QString completeDateTime(Timestamp time)
{
    const QLocale locale;
    return locale.toString(time.toLocalDateTime().date(), QLocale::LongFormat) + dateTimeSeparator(locale)
        + shortTime(time);
}

QString completeDateTimeWithSeconds(Timestamp time)
{
    const QLocale locale;
    const QDateTime local = time.toLocalDateTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1Char('s'))) {
        const qsizetype minutes = timeFormat.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            timeFormat.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return locale.toString(local.date(), QLocale::LongFormat) + dateTimeSeparator(locale)
        + locale.toString(local.time(), timeFormat);
}

QString weekdayName(Timestamp time)
{
    return QLocale().dayName(time.toLocalDateTime().date().dayOfWeek(), QLocale::LongFormat);
}

const QStringList& englishWeekdayNames()
{
    static const QStringList names
        = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
           QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    return names;
}

QString englishWeekday(Timestamp time)
{
    // Qt counts from Monday (1) to Sunday (7).
    const int day = time.toLocalDateTime().date().dayOfWeek();
    return englishWeekdayNames()[day % 7];
}

QString utcDateTime(Timestamp instant)
{
    // Whole seconds, rounded towards the past.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(instant.floorUnixSeconds(), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString mediumDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale)
{
    if (const auto text = icuDate(instant, zone, locale, UDAT_MEDIUM, {}))
        return *text;
    // Without ICU's data for the locale: the locale's short date.
    return locale.toString(instant.toDateTime().toTimeZone(zone).date(), QLocale::ShortFormat);
}

QString abbreviatedDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale)
{
    static constexpr std::u16string_view skeleton = u"yMMMd";
    UErrorCode status = U_ZERO_ERROR;
    UChar pattern[64];
    int32_t length = 0;
    if (UDateTimePatternGenerator* generator = udatpg_open(icuLocaleName(locale).constData(), &status)) {
        length = udatpg_getBestPattern(generator, skeleton.data(), int32_t(skeleton.size()), pattern, 64, &status);
        udatpg_close(generator);
    }
    if (U_SUCCESS(status) && length > 0 && length < 64) {
        if (const auto text
            = icuDate(instant, zone, locale, UDAT_PATTERN, std::u16string_view(pattern, size_t(length))))
            return *text;
    }
    // Without ICU's data for the locale: the long date without its weekday, with the
    // month's short name.
    return abbreviatedDateIn(instant.toDateTime().toTimeZone(zone).date(), locale,
                             cachedFormat<abbreviatedDateFormat>(locale));
}

QString timeAgo(Timestamp date)
{
    const double seconds = platform::Clock::current().secondsSince(date);
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QString::number(qint64(seconds / 60)) + QStringLiteral("m ago");
    if (seconds < 86400)
        return QString::number(qint64(seconds / 3600)) + QStringLiteral("h ago");
    return QString::number(qint64(seconds / 86400)) + QStringLiteral("d ago");
}

QString timeAgoDetailed(Timestamp visit, Timestamp now)
{
    // Whole seconds, truncated toward zero.
    const qint64 age = (now.unixMicros() - visit.unixMicros()) / 1000000;
    if (age < 60)
        return QStringLiteral("just now");
    if (age < 3600)
        return counted(age / 60, "minute");
    if (age < 86400)
        return counted(age / 3600, "hour");
    if (age < 172800)
        return QStringLiteral("yesterday");
    if (age < 604800)
        return QStringLiteral("last ") + englishWeekday(visit);
    // Four weeks reach up to the first whole month of 30 days.
    if (age < 2592000)
        return counted(age / 604800, "week");
    if (age < 31104000)
        return counted(age / 2592000, "month");
    return QStringLiteral("on ") + abbreviatedDate(visit);
}

QString getRelativeTimeDescription(Timestamp date)
{
    const double seconds = platform::Clock::current().secondsSince(date);
    if (seconds < 3600)
        return counted(qint64(seconds / 60), "minute");
    if (seconds < 86400)
        return counted(qint64(seconds / 3600), "hour");
    if (seconds < 604800)
        return counted(qint64(seconds / 86400), "day");
    return counted(qint64(seconds / 604800), "week");
}

} // namespace quorvi::DateTexts
