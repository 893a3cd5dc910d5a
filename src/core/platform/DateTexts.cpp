#include "core/platform/DateTexts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <optional>
#include <string_view>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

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
    const QDate date = instant.toDateTime().toTimeZone(zone).date();
    const QString text = locale.toString(date, cachedFormat<abbreviatedDateFormat>(locale)).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
}

} // namespace quorvi::DateTexts
