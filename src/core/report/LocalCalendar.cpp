#include "core/report/LocalCalendar.h"

#include <QDateTime>

namespace quorvi {

namespace {
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

LocalCalendar::LocalCalendar(QTimeZone zone)
    : m_zone(zone.isValid() ? std::move(zone) : QTimeZone::utc())
{
}

int LocalCalendar::offsetAt(qint64 utcSeconds)
{
    if (utcSeconds >= m_validFrom && utcSeconds < m_validTo)
        return m_offset;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc());
    m_offset = m_zone.offsetFromUtc(at);
    m_validFrom = std::numeric_limits<qint64>::min();
    m_validTo = std::numeric_limits<qint64>::max();
    if (m_zone.hasTransitions()) {
        // The offset holds from the last transition at or before the instant to the next one.
        const QTimeZone::OffsetData before = m_zone.previousTransition(at.addSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(at);
        if (before.atUtc.isValid())
            m_validFrom = before.atUtc.toSecsSinceEpoch();
        if (after.atUtc.isValid())
            m_validTo = after.atUtc.toSecsSinceEpoch();
        if (m_validFrom > utcSeconds || m_validTo <= utcSeconds) {
            // Transition data that does not bracket the instant: cache this second only.
            m_validFrom = utcSeconds;
            m_validTo = utcSeconds + 1;
        }
    }
    return m_offset;
}

LocalCalendar::Local LocalCalendar::at(Timestamp instant)
{
    const qint64 utcSeconds = floorDiv(instant.unixMicros(), 1000000);
    const qint64 local = utcSeconds + offsetAt(utcSeconds);
    Local result;
    result.day = floorDiv(local, 86400);
    const qint64 secondOfDay = local - result.day * 86400;
    result.hour = int(secondOfDay / 3600);
    // 1970-01-01 was a Thursday (4 counting from Sunday as 0).
    result.weekdayFromSunday = int(((result.day + 4) % 7 + 7) % 7);
    return result;
}

} // namespace quorvi
