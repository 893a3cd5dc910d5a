#include "core/report/ReportText.h"

#include <QDateTime>
#include <charconv>
#include <unicode/udat.h>

namespace quorvi {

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

QString oneDecimal(double value)
{
    // std::to_chars rounds the exact binary value to nearest, ties to even, as C's
    // printf does (6.25 gives "6.2", 0.15 gives "0.1"), and never looks at the
    // locale. QString::asprintf rounds ties away from zero.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace quorvi
