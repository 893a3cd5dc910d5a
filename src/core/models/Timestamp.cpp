#include "core/models/Timestamp.h"

#include <QHash>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "core/models/SaturatingMath.h"

namespace quorvi {

namespace {
// Seconds to whole microseconds, held within the 64-bit range (about 292,000 years either
// way); a value that is not a number counts as zero. Stored values come from files, so
// any double can arrive here.
qint64 toMicros(double seconds)
{
    const double micros = seconds * 1e6;
    if (std::isnan(micros))
        return 0;
    constexpr double kLimit = 9.2e18;
    if (micros >= kLimit)
        return qint64(kLimit);
    if (micros <= -kLimit)
        return -qint64(kLimit);
    return qint64(std::llround(micros));
}
} // namespace

Timestamp Timestamp::fromWebKitMicros(qint64 micros)
{
    return Timestamp(saturatingAdd(micros, -kWebKitToUnixMicros));
}

Timestamp Timestamp::fromUnixSeconds(double seconds)
{
    return Timestamp(toMicros(seconds));
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime)
{
    return Timestamp(saturatingMultiply(dateTime.toMSecsSinceEpoch(), 1000));
}

Timestamp Timestamp::fromReferenceSeconds(double seconds)
{
    return Timestamp(saturatingAdd(toMicros(seconds), kReferenceToUnixSeconds * 1000000LL));
}

double Timestamp::referenceSeconds() const
{
    return (double(m_micros) - double(kReferenceToUnixSeconds * 1000000LL)) / 1e6;
}

QDateTime Timestamp::toDateTime() const
{
    // Floor division so instants before 1970 round towards the past.
    qint64 ms = m_micros / 1000;
    if (m_micros % 1000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

Timestamp Timestamp::addSeconds(double seconds) const
{
    return Timestamp(saturatingAdd(m_micros, toMicros(seconds)));
}

qint64 Timestamp::floorUnixSeconds() const
{
    qint64 seconds = m_micros / 1000000;
    if (m_micros % 1000000 < 0)
        --seconds;
    return seconds;
}

size_t qHash(const Timestamp& t, size_t seed)
{
    return ::qHash(t.unixMicros(), seed);
}

} // namespace quorvi
