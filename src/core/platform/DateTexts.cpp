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

// The date styles ICU writes for a locale.
enum class IcuStyle {
    medium,      // the locale's medium date ("Mar 5, 2025", "05.03.2025")
    abbreviated, // the best pattern for the skeleton "yMMMd" ("Mar 5, 2025", "5. März 2025")
};

// ICU's formatter of the style in the locale, working in UTC. Null when ICU cannot make one.
UDateFormat* openIcuFormat(const QByteArray& locale, IcuStyle style)
{
    static constexpr std::u16string_view utc = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = nullptr;
    if (style == IcuStyle::medium) {
        format = udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(), utc.data(), int32_t(utc.size()), nullptr, -1,
                           &status);
    } else {
        static constexpr std::u16string_view skeleton = u"yMMMd";
        UChar pattern[64];
        int32_t length = 0;
        if (UDateTimePatternGenerator* generator = udatpg_open(locale.constData(), &status)) {
            length = udatpg_getBestPattern(generator, skeleton.data(), int32_t(skeleton.size()), pattern, 64, &status);
            udatpg_close(generator);
        }
        if (U_FAILURE(status) || length <= 0 || length >= 64)
            return nullptr;
        format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), utc.data(), int32_t(utc.size()), pattern,
                           length, &status);
    }
    if (format && U_FAILURE(status)) {
        udat_close(format);
        return nullptr;
    }
    return format;
}

// The formatter of the style, kept per thread for the locale last asked for: list rows ask
// for a date once per visit painted, and opening a formatter costs far more than using it.
UDateFormat* icuFormat(const QLocale& locale, IcuStyle style)
{
    struct Kept {
        QByteArray locale;
        UDateFormat* format = nullptr;
        bool opened = false;
        ~Kept()
        {
            if (format)
                udat_close(format);
        }
    };
    thread_local Kept kept[2];
    Kept& entry = kept[int(style)];
    const QByteArray name = icuLocaleName(locale);
    if (!entry.opened || entry.locale != name) {
        if (entry.format)
            udat_close(entry.format);
        entry.format = openIcuFormat(name, style);
        entry.locale = name;
        entry.opened = true;
    }
    return entry.format;
}

// The date as ICU writes it in the locale and style. Nothing when ICU cannot.
std::optional<QString> icuDate(const QDate& date, const QLocale& locale, IcuStyle style)
{
    UDateFormat* format = icuFormat(locale, style);
    if (!format || !date.isValid())
        return std::nullopt;
    // Noon of the date in UTC, where the formatter works: that day in every calendar ICU counts in.
    const UDate millis = UDate(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, millis, buffer, 128, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length > 128)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

// The instant's date as it falls in the zone (in UTC where the zone is unknown).
QDate dateIn(Timestamp instant, const QTimeZone& zone)
{
    return instant.toDateTime().toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).date();
}

QString mediumDateOf(const QDate& date, const QLocale& locale)
{
    if (const auto text = icuDate(date, locale, IcuStyle::medium))
        return *text;
    // Without ICU's data for the locale: the locale's short date.
    return locale.toString(date, QLocale::ShortFormat);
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

QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    if (const auto text = icuDate(date, locale, IcuStyle::abbreviated))
        return *text;
    // Without ICU's data for the locale: the long date without its weekday, with the
    // month's short name, or the short date where that gives nothing.
    const QString text = locale.toString(date, cachedFormat<abbreviatedDateFormat>(locale)).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
}

QString abbreviatedDate(Timestamp time)
{
    return abbreviatedDate(time.toLocalDateTime().date(), QLocale());
}

QString abbreviatedDate(Timestamp instant, const QTimeZone& zone, const QLocale& locale)
{
    return abbreviatedDate(dateIn(instant, zone), locale);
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
    return mediumDateOf(dateIn(instant, zone), locale);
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
    return QStringLiteral("on ") + mediumDateOf(visit.toLocalDateTime().date(), QLocale());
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
