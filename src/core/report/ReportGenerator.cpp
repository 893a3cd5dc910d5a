#include "core/report/ReportGenerator.h"

#include <QDateTime>
#include <QStringView>
#include <QUrl>
#include <algorithm>
#include <array>

#include "core/history/UrlHelpers.h"
#include "core/platform/Clock.h"
#include "core/platform/DateTexts.h"
#include "core/report/LocalCalendar.h"
#include "core/report/ReportText.h"

namespace quorvi {

namespace {

const QString kUnknown = QStringLiteral("Unknown");
const QString kNotAvailable = QStringLiteral("N/A");

// Only a "scheme://authority" start names a domain.
bool hasSchemeAndAuthority(const UrlParts& start)
{
    return !start.scheme.isEmpty() && start.hasAuthority;
}

// The key of one authority: checked once as a URL, then the host as written.
QString keyOfAuthority(const UrlParts& start)
{
    const QUrl url(start.scheme.toString() + QStringLiteral("://") + start.authority.toString() + QLatin1Char('/'),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return kUnknown;
    if (start.host.isEmpty())
        return kUnknown;
    QString key = start.host.toString();
    key.remove(QStringLiteral("www."), Qt::CaseSensitive);
    return key;
}

} // namespace

QList<BrowsingEntry> reportInput(const QList<AdvancedBrowsingEntry>& entries)
{
    QList<BrowsingEntry> rows;
    rows.reserve(entries.size());
    for (const AdvancedBrowsingEntry& e : entries)
        rows.append(BrowsingEntry{e.url, e.title, e.visitTime, 1, e.browser});
    return rows;
}

ReportGenerator::ReportGenerator()
    : ReportGenerator(QTimeZone::systemTimeZone(), QLocale())
{
}

ReportGenerator::ReportGenerator(QTimeZone timeZone, QLocale locale)
    : m_timeZone(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc())
    , m_locale(std::move(locale))
{
}

QString ReportGenerator::domainKey(const QString& url)
{
    const UrlParts start = parseHost(url);
    if (!hasSchemeAndAuthority(start))
        return kUnknown;
    return keyOfAuthority(start);
}

WeeklyReport ReportGenerator::generateWeeklyReport(const QList<BrowsingEntry>& entries) const
{
    return generateWeeklyReport(entries, platform::Clock::current());
}

WeeklyReport ReportGenerator::generateWeeklyReport(const QList<BrowsingEntry>& entries, Timestamp now) const
{
    WeeklyReport report;
    report.endDate = now;
    // One week back on the calendar: the same weekday and clock time, whatever the
    // daylight-saving changes in between.
    const QDateTime nowLocal = now.toDateTime().toTimeZone(m_timeZone);
    const QDateTime weekBefore = nowLocal.addDays(-7);
    report.startDate = weekBefore.isValid() ? Timestamp::fromUnixMicros(
                           now.unixMicros() - (nowLocal.toMSecsSinceEpoch() - weekBefore.toMSecsSinceEpoch()) * 1000)
                                            : now;

    QList<const BrowsingEntry*> inPeriod;
    inPeriod.reserve(entries.size());
    for (const BrowsingEntry& e : entries) {
        if (e.visitTime >= report.startDate && e.visitTime <= report.endDate)
            inPeriod.append(&e);
    }

    const QList<DomainStats> domains = calculateDomainStats(inPeriod);
    report.dailyPatterns = calculateDailyPatterns(inPeriod);
    report.profileBreakdown = calculateProfileBreakdown(inPeriod);

    report.totalVisits = inPeriod.size();
    report.uniqueDomains = domains.size();
    report.uniqueSites = report.uniqueDomains;

    QList<DomainStats> sorted = domains;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DomainStats& a, const DomainStats& b) { return a.visitCount > b.visitCount; });
    report.topDomains = sorted.mid(0, 10);
    report.topDomain = report.topDomains.isEmpty() ? kNotAvailable : report.topDomains.first().domain;

    report.peakDay = kNotAvailable;
    if (!report.dailyPatterns.isEmpty()) {
        const DayPattern* best = &report.dailyPatterns.first();
        for (const DayPattern& day : report.dailyPatterns) {
            if (day.visitCount > best->visitCount)
                best = &day;
        }
        report.peakDay = best->dayOfWeek;
    }
    return report;
}

QList<DomainStats> ReportGenerator::calculateDomainStats(const QList<const BrowsingEntry*>& entries) const
{
    // Records in the order their domain first appears; a scheme and authority seen before
    // skip the URL check.
    QList<DomainStats> records;
    QHash<QString, qsizetype> byKey;
    QHash<QStringView, qsizetype> byAuthority; // views into the entries' URLs
    qsizetype unknown = -1;
    auto recordFor = [&](const QString& key) {
        auto it = byKey.constFind(key);
        if (it != byKey.constEnd())
            return it.value();
        records.append(DomainStats{key, 0, {}, {}});
        byKey.insert(key, records.size() - 1);
        return records.size() - 1;
    };
    for (const BrowsingEntry* e : entries) {
        const UrlParts start = parseHost(e->url);
        qsizetype index;
        if (!hasSchemeAndAuthority(start)) {
            if (unknown < 0)
                unknown = recordFor(kUnknown);
            index = unknown;
        } else {
            const QStringView prefix = QStringView(e->url).first(start.authorityEnd);
            auto it = byAuthority.constFind(prefix);
            if (it != byAuthority.constEnd()) {
                index = it.value();
            } else {
                index = recordFor(keyOfAuthority(start));
                byAuthority.insert(prefix, index);
            }
        }
        DomainStats& record = records[index];
        if (record.visitCount == 0) {
            record.firstVisit = e->visitTime;
            record.lastVisit = e->visitTime;
        } else {
            record.firstVisit = std::min(record.firstVisit, e->visitTime);
            record.lastVisit = std::max(record.lastVisit, e->visitTime);
        }
        ++record.visitCount;
    }
    return records;
}

QList<DayPattern> ReportGenerator::calculateDailyPatterns(const QList<const BrowsingEntry*>& entries) const
{
    std::array<std::array<qint64, 24>, 7> counts{};
    LocalCalendar calendar(m_timeZone);
    for (const BrowsingEntry* e : entries) {
        const LocalCalendar::Local local = calendar.at(e->visitTime);
        ++counts[local.weekdayFromSunday][local.hour];
    }
    QList<DayPattern> days;
    for (int day = 0; day < 7; ++day) {
        qint64 total = 0;
        int peak = 0;
        for (int hour = 0; hour < 24; ++hour) {
            total += counts[day][hour];
            if (counts[day][hour] > counts[day][peak])
                peak = hour;
        }
        if (total > 0)
            days.append(DayPattern{DateTexts::englishWeekdayNames()[day], total, peak});
    }
    return days;
}

QList<ProfileBreakdown> ReportGenerator::calculateProfileBreakdown(const QList<const BrowsingEntry*>& entries) const
{
    QList<ProfileBreakdown> records;
    QHash<QString, qsizetype> byName;
    for (const BrowsingEntry* e : entries) {
        auto it = byName.constFind(e->profileName);
        if (it == byName.constEnd()) {
            records.append(ProfileBreakdown{e->profileName, 0, 0.0});
            it = byName.insert(e->profileName, records.size() - 1);
        }
        ++records[it.value()].visitCount;
    }
    const double total = double(entries.size());
    for (ProfileBreakdown& r : records)
        r.percentage = double(r.visitCount) / total * 100.0;
    std::stable_sort(records.begin(), records.end(),
                     [](const ProfileBreakdown& a, const ProfileBreakdown& b) { return a.visitCount > b.visitCount; });
    return records;
}

QString ReportGenerator::formatReport(const WeeklyReport& report) const
{
    QStringList lines;
    auto section = [&lines](const QString& title) { lines << QString() << title << QString(title.size(), u'-'); };
    lines << QString(12, u' ') + QStringLiteral("QUORVI - Weekly Browsing Reflection Report");
    lines << QString(41, u'=');
    lines << QString();
    lines << QStringLiteral("Period: ") + DateTexts::mediumDate(report.startDate, m_timeZone, m_locale)
            + QStringLiteral(" - ") + DateTexts::mediumDate(report.endDate, m_timeZone, m_locale);
    section(QStringLiteral("OVERVIEW"));
    lines << QStringLiteral("Total Visits: ") + QString::number(report.totalVisits);
    lines << QStringLiteral("Unique Domains: ") + QString::number(report.uniqueDomains);
    section(QStringLiteral("TOP 10 MOST VISITED SITES"));
    for (qsizetype i = 0; i < report.topDomains.size(); ++i) {
        const DomainStats& d = report.topDomains[i];
        lines << QString::number(i + 1) + QStringLiteral(". ") + d.domain + QStringLiteral(" - ")
                + QString::number(d.visitCount) + QStringLiteral(" visits");
    }
    section(QStringLiteral("DAILY BROWSING PATTERNS"));
    for (const DayPattern& day : report.dailyPatterns) {
        if (day.visitCount < 1)
            continue;
        lines << day.dayOfWeek + QStringLiteral(": ") + QString::number(day.visitCount)
                + QStringLiteral(" visits (peak hour: ") + QString::number(day.peakHour) + QStringLiteral(":00)");
    }
    section(QStringLiteral("PROFILE BREAKDOWN"));
    for (const ProfileBreakdown& p : report.profileBreakdown) {
        lines << p.profileName + QStringLiteral(": ") + QString::number(p.visitCount) + QStringLiteral(" visits (")
                + oneDecimal(p.percentage) + QStringLiteral("%)");
    }
    section(QStringLiteral("REFLECTION PROMPTS"));
    lines << QStringLiteral("\u2022 What patterns do you notice in your browsing habits?");
    lines << QStringLiteral("\u2022 Are you spending time on sites that align with your goals?");
    lines << QStringLiteral("\u2022 What changes might improve your online productivity?");
    lines << QStringLiteral("\u2022 Which times of day are you most active online?");
    return lines.join(u'\n');
}

} // namespace quorvi
