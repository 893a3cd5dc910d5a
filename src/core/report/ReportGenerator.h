#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "core/models/HistoryEntry.h"
#include "core/models/WeeklyReport.h"

namespace quorvi {

// Builds the weekly report by counting visits, and writes its plain text. Holds only the
// time zone (weekdays, hours, the period) and the locale (dates in the text); the
// default ones are the user's current ones.
class ReportGenerator {
public:
    ReportGenerator();
    ReportGenerator(QTimeZone timeZone, QLocale locale);

    // The report of the week that ends now (the platform clock, read once). Only visits
    // from startDate to endDate are counted; entries may come in any order.
    WeeklyReport generateWeeklyReport(const QList<BrowsingEntry>& entries) const;
    WeeklyReport generateWeeklyReport(const QList<BrowsingEntry>& entries, Timestamp now) const;

    // The report as plain text: lines joined by line feeds, none after the last.
    QString formatReport(const WeeklyReport& report) const;

    // The domain key of a URL: its host with every "www." removed (case-sensitive, the
    // host as written), or "Unknown" for a text that is no URL or has no host.
    static QString domainKey(const QString& url);

    const QTimeZone& timeZone() const { return m_timeZone; }
    const QLocale& locale() const { return m_locale; }

private:
    QList<DomainStats> calculateDomainStats(const QList<const BrowsingEntry*>& entries) const;
    QList<DayPattern> calculateDailyPatterns(const QList<const BrowsingEntry*>& entries) const;
    QList<ProfileBreakdown> calculateProfileBreakdown(const QList<const BrowsingEntry*>& entries) const;

    QTimeZone m_timeZone;
    QLocale m_locale;
};

// The generator's input from the merged history: one visit per entry, the browser's
// display name as the profile name.
QList<BrowsingEntry> reportInput(const QList<AdvancedBrowsingEntry>& entries);

} // namespace quorvi
