#include "core/report/ReportGenerator.h"

#include <QDateTime>
#include <QStringView>
#include <QUrl>
#include <algorithm>
#include <array>

#include "core/platform/Clock.h"
#include "core/platform/DateTexts.h"
#include "core/report/LocalCalendar.h"
#include "core/report/ReportText.h"

namespace quorvi {

namespace {

const QString kUnknown = QStringLiteral("Unknown");
const QString kNotAvailable = QStringLiteral("N/A");

bool isSchemeChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (first)
        return letter;
    return letter || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

// The scheme and the authority as written ("https", "user@www.Example.com:8080"); an
// empty authority when the text has no "scheme://" start.
struct RawStart {
    QStringView scheme;
    QStringView authority;
    QStringView prefix; // the scheme, "://" and the authority
    bool hasAuthority = false;
};

RawStart rawStart(QStringView url)
{
    RawStart start;
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return start;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i], i == 0))
            return start;
    }
    if (!url.mid(colon + 1).startsWith(u"//"))
        return start;
    const qsizetype from = colon + 3;
    qsizetype to = from;
    while (to < url.size()) {
        const char16_t c = url[to].unicode();
        if (c == '/' || c == '?' || c == '#')
            break;
        ++to;
    }
    start.scheme = url.first(colon);
    start.authority = url.sliced(from, to - from);
    start.prefix = url.first(to);
    start.hasAuthority = true;
    return start;
}

// The key of one authority: checked once as a URL, then the host as written.
QString keyOfAuthority(QStringView scheme, QStringView authority)
{
    const QUrl url(scheme.toString() + QStringLiteral("://") + authority.toString() + QLatin1Char('/'),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return kUnknown;
    QStringView host = authority;
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0)
        host = host.sliced(at + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = close >= 0 ? host.first(close + 1) : host;
    } else {
        const qsizetype colon = host.indexOf(u':');
        if (colon >= 0)
            host = host.first(colon);
    }
    if (host.isEmpty())
        return kUnknown;
    QString key = host.toString();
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
    const RawStart start = rawStart(url);
    if (!start.hasAuthority)
        return kUnknown;
    return keyOfAuthority(start.scheme, start.authority);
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
        const RawStart start = rawStart(e->url);
        qsizetype index;
        if (!start.hasAuthority) {
            if (unknown < 0)
                unknown = recordFor(kUnknown);
            index = unknown;
        } else {
            auto it = byAuthority.constFind(start.prefix);
            if (it != byAuthority.constEnd()) {
                index = it.value();
            } else {
                index = recordFor(keyOfAuthority(start.scheme, start.authority));
                byAuthority.insert(start.prefix, index);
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
