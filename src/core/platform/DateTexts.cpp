#include "core/platform/DateTexts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <unicode/udat.h>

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
    const QDate date = time.toLocalDateTime().date();
    const QString text = locale.toString(date, cachedFormat<abbreviatedDateFormat>(locale)).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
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

QString englishWeekday(Timestamp time)
{
    static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Qt counts from Monday (1) to Sunday (7).
    const int day = time.toLocalDateTime().date().dayOfWeek();
    return QString::fromLatin1(names[day % 7]);
}

QString mediumDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale)
{
    const QByteArray localeName
        = locale.language() == QLocale::C ? QByteArray("en_US_POSIX") : locale.name().toLatin1();
    const QString zoneId = QString::fromLatin1(zone.isValid() ? zone.id() : QByteArray("UTC"));
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format
        = udat_open(UDAT_NONE, UDAT_MEDIUM, localeName.constData(), reinterpret_cast<const UChar*>(zoneId.utf16()),
                    int32_t(zoneId.size()), nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        UChar buffer[128];
        const UDate millis = UDate(instant.unixMicros()) / 1000.0;
        const int32_t length = udat_format(format, millis, buffer, 128, nullptr, &status);
        udat_close(format);
        if (U_SUCCESS(status) && length > 0 && length <= 128)
            return QString(reinterpret_cast<const QChar*>(buffer), length);
    } else if (format) {
        udat_close(format);
    }
    // Without ICU's data for the locale: the locale's short date.
    return locale.toString(instant.toDateTime().toTimeZone(zone).date(), QLocale::ShortFormat);
}

} // namespace quorvi::DateTexts
