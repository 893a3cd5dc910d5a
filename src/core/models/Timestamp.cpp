#include "core/models/Timestamp.h"

#include <QHash>
#include <QTimeZone>
#include <cmath>

namespace quorvi {

Timestamp Timestamp::fromUnixSeconds(double seconds)
{
    return Timestamp(qint64(std::llround(seconds * 1e6)));
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime)
{
    return Timestamp(dateTime.toMSecsSinceEpoch() * 1000);
}

Timestamp Timestamp::fromReferenceSeconds(double seconds)
{
    return Timestamp(qint64(std::llround(seconds * 1e6)) + kReferenceToUnixSeconds * 1000000LL);
}

double Timestamp::referenceSeconds() const
{
    return double(m_micros - kReferenceToUnixSeconds * 1000000LL) / 1e6;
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
    return Timestamp(m_micros + qint64(std::llround(seconds * 1e6)));
}

size_t qHash(const Timestamp& t, size_t seed)
{
    return ::qHash(t.unixMicros(), seed);
}

} // namespace quorvi
