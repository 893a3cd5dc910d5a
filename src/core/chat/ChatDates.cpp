#include "core/chat/ChatDates.h"

#include <QLocale>
#include <QRegularExpression>

namespace quorvi::ChatDates {

namespace {

QString timeFormat(const QLocale& locale)
{
    // The locale's short time, reduced to hour and minute where it also shows seconds.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format.trimmed();
}

QString dateTimeSeparator(const QLocale& locale)
{
    return locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
}

} // namespace

QString mediumDate(Timestamp time)
{
    // The locale's long date without the weekday and with abbreviated month names.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDate date = time.toLocalDateTime().date();
    const QString text = locale.toString(date, format.trimmed()).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
}

QString shortTime(Timestamp time)
{
    const QLocale locale;
    return locale.toString(time.toLocalDateTime().time(), timeFormat(locale));
}

QString abbreviatedDateTime(Timestamp time)
{
    return mediumDate(time) + dateTimeSeparator(QLocale()) + shortTime(time);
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

} // namespace quorvi::ChatDates
