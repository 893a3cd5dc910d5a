#include "core/onboarding/HistoryLoadPlan.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace quorvi {

QList<BrowserProfile> HistoryLoadPlan::readableProfiles(const BrowserReader& reader, SupportedBrowser browser)
{
    const QString file = historyFileName(browser);
    QList<BrowserProfile> readable;
    for (const BrowserProfile& profile : reader.getAllProfiles())
        if (QFileInfo::exists(profile.path + QLatin1Char('/') + file))
            readable.append(profile);
    return readable;
}

qint64 HistoryLoadPlan::estimateTotalCount(const BrowserReader& reader, const QList<BrowserProfile>& profiles)
{
    qint64 total = 0;
    for (const BrowserProfile& profile : profiles) {
        const qint64 first = reader.getDetailedHistory(profile, kEstimateFirstRead, 0).size();
        if (first != kEstimateFirstRead) {
            total += first;
            continue;
        }
        const qint64 second = reader.getDetailedHistory(profile, kEstimateSecondRead, 0).size();
        total += second == kEstimateSecondRead ? kEstimateCap : second;
    }
    return total;
}

QList<HistoryLoadPlan::Row> HistoryLoadPlan::gatherRows(const BrowserReader& reader,
                                                        const QList<BrowserProfile>& profiles, qint64 target,
                                                        const std::function<void(qint64)>& pageProgress)
{
    QList<Row> rows;
    // No exact reserve per page: that would copy everything gathered so far on every page
    // of a large history; the list's own growth keeps the copies linear.
    auto append = [&rows](const QList<BrowsingEntry>& visits, const QString& path) {
        for (const BrowsingEntry& visit : visits)
            rows.append(Row{visit, path});
    };

    if (target > 0) {
        for (const BrowserProfile& profile : profiles) {
            append(reader.getDetailedHistory(profile, target, 0), profile.path);
            if (rows.size() >= target)
                break;
        }
        return rows;
    }

    for (const BrowserProfile& profile : profiles) {
        qint64 offset = 0;
        bool more = true;
        do {
            const QList<BrowsingEntry> page = reader.getDetailedHistory(profile, kPageSize, offset);
            append(page, profile.path);
            more = page.size() == kPageSize;
            if (more)
                offset += kPageSize;
            if (offset % 100000 == 0 && pageProgress)
                pageProgress(offset);
        } while (more && rows.size() < kPagedRowLimit);
    }
    return rows;
}

QString HistoryLoadPlan::extractDomain(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    // QUrl lower-cases the host: take it from the text itself to keep its case.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    QString host = parsed.host(QUrl::FullyEncoded);
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    if (schemeEnd >= 0) {
        qsizetype start = schemeEnd + 3;
        const qsizetype at = url.indexOf(QLatin1Char('@'), start);
        qsizetype end = start;
        while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?')
               && url[end] != QLatin1Char('#'))
            ++end;
        if (at >= 0 && at < end)
            start = at + 1;
        QString raw = url.mid(start, end - start);
        if (!raw.startsWith(QLatin1Char('['))) {
            const qsizetype colon = raw.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0)
                raw.truncate(colon);
        }
        if (raw.compare(host, Qt::CaseInsensitive) == 0)
            host = raw;
    }
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

QString HistoryLoadPlan::categorizeURL(const QString& url)
{
    struct Rule {
        QStringList keywords;
        QString category;
    };
    static const QList<Rule> rules = {
        {{"github", "stackoverflow", "developer"}, "Development"},
        {{"youtube", "netflix", "spotify"}, "Entertainment"},
        {{"google", "bing", "duckduckgo"}, "Search"},
        {{"amazon", "ebay", "shop"}, "Shopping"},
        {{"facebook", "twitter", "instagram", "linkedin"}, "Social Media"},
        {{"news", "bbc", "cnn", "reddit"}, "News"},
    };
    const QString domain = extractDomain(url).toLower();
    for (const Rule& rule : rules)
        for (const QString& keyword : rule.keywords)
            if (domain.contains(keyword))
                return rule.category;
    return QStringLiteral("Other");
}

AdvancedBrowsingEntry HistoryLoadPlan::convert(const Row& row, const QString& browserName)
{
    const QString domain = extractDomain(row.visit.url);
    const QString title = row.visit.title.isEmpty() ? domain : row.visit.title;
    return makeEntry(browserName, row.profilePath, row.visit, title, domain, categorizeURL(row.visit.url));
}

void HistoryLoadPlan::sortNewestFirst(QList<AdvancedBrowsingEntry>& entries)
{
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const AdvancedBrowsingEntry& a, const AdvancedBrowsingEntry& b) { return a.visitTime > b.visitTime; });
}

QList<AdvancedBrowsingEntry> HistoryLoadPlan::readEntries(const BrowserReader& reader, SupportedBrowser browser,
                                                          qint64 target)
{
    const QList<Row> rows = gatherRows(reader, readableProfiles(reader, browser), target);
    const QString name = displayName(browser);
    QList<AdvancedBrowsingEntry> entries;
    entries.reserve(rows.size());
    for (const Row& row : rows)
        entries.append(convert(row, name));
    sortNewestFirst(entries);
    return entries;
}

} // namespace quorvi
