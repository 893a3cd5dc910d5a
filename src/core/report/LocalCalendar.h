#pragma once

#include <QTimeZone>
#include <limits>

#include "core/models/Timestamp.h"

namespace quorvi {

// Day, weekday and hour of instants in one time zone, fast enough for large histories:
// the zone's offset is looked up once per stretch between two of its transitions.
class LocalCalendar {
public:
    explicit LocalCalendar(QTimeZone zone);

    struct Local {
        qint64 day = 0;            // days since 1970-01-01 in the zone's local time
        int weekdayFromSunday = 0; // 0 Sunday .. 6 Saturday
        int hour = 0;              // 0 .. 23
    };
    Local at(Timestamp instant);

    const QTimeZone& zone() const { return m_zone; }

private:
    int offsetAt(qint64 utcSeconds);

    QTimeZone m_zone;
    qint64 m_validFrom = std::numeric_limits<qint64>::max(); // empty range: nothing cached
    qint64 m_validTo = std::numeric_limits<qint64>::min();
    int m_offset = 0;
};

} // namespace quorvi
