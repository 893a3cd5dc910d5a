#pragma once

#include <QList>
#include <QString>

#include "core/models/Timestamp.h"

namespace quorvi {

// Visits to one domain within a report.
struct DomainStats {
    QString domain;
    qint64 visitCount = 0;
    Timestamp firstVisit;
    Timestamp lastVisit;

    bool operator==(const DomainStats&) const = default;
};

// Visits on one weekday ("Sunday" .. "Saturday") and the hour (0-23) holding most of them.
struct DayPattern {
    QString dayOfWeek;
    qint64 visitCount = 0;
    qint64 peakHour = 0;

    bool operator==(const DayPattern&) const = default;
};

// One profile's share of a report's visits; percentage is 0-100, not rounded.
struct ProfileBreakdown {
    QString profileName;
    qint64 visitCount = 0;
    double percentage = 0.0;

    bool operator==(const ProfileBreakdown&) const = default;
};

// The weekly report: counts over the visits of one week, built by ReportGenerator.
struct WeeklyReport {
    Timestamp startDate;
    Timestamp endDate;
    qint64 totalVisits = 0;
    qint64 uniqueDomains = 0;
    qint64 uniqueSites = 0;
    QList<DomainStats> topDomains;            // at most 10, most visits first
    QString topDomain;                        // "N/A" without visits
    QString peakDay;                          // "N/A" without visits
    QList<DayPattern> dailyPatterns;          // weekdays with visits, Sunday first
    QList<ProfileBreakdown> profileBreakdown; // most visits first

    bool operator==(const WeeklyReport&) const = default;
};

} // namespace quorvi
