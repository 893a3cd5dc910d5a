#include "core/state/HistoryLoading.h"

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/history/BrowserDetector.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryState.h"
#include "core/state/ReportService.h"

namespace quorvi {

HistoryLoading::HistoryLoading(FrameState& frame, HistoryState& history, const BrowserDetector& detector,
                               ReportService& reports)
    : m_frame(frame)
    , m_history(history)
    , m_detector(detector)
    , m_reports(reports)
    , m_context(std::make_unique<QObject>())
{
}

HistoryLoading::~HistoryLoading() = default;

void HistoryLoading::detectInstalledBrowsers()
{
    QList<BrowserInfo> browsers = m_detector.detectInstalledBrowsers();
    if (const auto preferred = m_frame.preferredBrowser()) {
        browsers.removeIf([&](const BrowserInfo& info) { return info.type != *preferred; });
    }
    m_frame.setInstalledBrowsers(browsers);
    loadBrowserProfiles();
}

void HistoryLoading::loadBrowserProfiles()
{
    QList<BrowserProfile> profiles;
    for (const BrowserInfo& info : m_frame.installedBrowsers()) {
        const auto reader = m_detector.getBrowserReader(info.type);
        if (!reader)
            continue;
        profiles.append(reader->getAllProfiles());
    }
    m_frame.setAvailableProfiles(profiles);
    if (!m_frame.selectedProfile() && !profiles.isEmpty())
        m_frame.setSelectedProfile(profiles.first());
}

void HistoryLoading::loadAllBrowserHistory()
{
    m_history.setIsLoadingHistory(true);
    m_history.setAllBrowserData({});
    m_history.setHistoryEntries({});
    ++m_mergeRequest; // a merge still being read would bring back what was just cleared
    m_preparedMerge.reset();
    QTimer::singleShot(platform::Delays::current().historyLoad, &m_history, [this] {
        // The rows counted are the rows the merge takes: read once, the merge that follows
        // on the next turn is made from them.
        readBrowsers(10000, true, [this] {
            selectBrowsersWithData();
            m_history.setIsLoadingHistory(false);
        });
    });
}

namespace {

// A browser's reader, made on the GUI thread and used on the pool.
struct BrowserToRead {
    SupportedBrowser browser;
    QString name;
    std::shared_ptr<const BrowserReader> reader;
};

// What one read of the browsers gives: their summaries and, when asked for, each browser's
// entries of the profiles that hold its history file, by display name.
struct BrowsersRead {
    QList<BrowserHistoryData> summaries;
    QHash<QString, QList<AdvancedBrowsingEntry>> entries;
};

bool holdsHistory(const BrowserProfile& profile, SupportedBrowser browser)
{
    return QFileInfo::exists(profile.path + QLatin1Char('/') + historyFileName(browser));
}

void appendEntries(QList<AdvancedBrowsingEntry>& entries, const BrowserToRead& b, const BrowserProfile& profile,
                   const QList<BrowsingEntry>& rows)
{
    for (const BrowsingEntry& row : rows) {
        if (row.url.isEmpty())
            continue;
        const QString domain = extractDomain(row.url);
        const QString title = row.title.isEmpty() ? domain : row.title;
        entries.append(makeEntry(b.name, profile.path, row, title, domain, categorizeURL(row.url)));
    }
}

void sortNewestFirst(QList<AdvancedBrowsingEntry>& entries)
{
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const AdvancedBrowsingEntry& a, const AdvancedBrowsingEntry& b) { return a.visitTime > b.visitTime; });
}

BrowsersRead readBrowsersOnPool(const QList<BrowserToRead>& browsers, qint64 cap, bool withEntries)
{
    BrowsersRead read;
    for (const BrowserToRead& b : browsers) {
        const QList<BrowserProfile> profiles = b.reader->getAllProfiles();
        qint64 total = 0;
        std::optional<Timestamp> lastActivity;
        QList<AdvancedBrowsingEntry>* entries = withEntries ? &read.entries[b.name] : nullptr;
        for (const BrowserProfile& profile : profiles) {
            const QList<BrowsingEntry> rows = b.reader->getDetailedHistory(profile, cap, 0);
            total += rows.size();
            if (!rows.isEmpty() && (!lastActivity || *lastActivity < rows.first().visitTime))
                lastActivity = rows.first().visitTime;
            if (entries && holdsHistory(profile, b.browser))
                appendEntries(*entries, b, profile, rows);
        }
        read.summaries.append(BrowserHistoryData{b.browser, qint64(profiles.size()), total, lastActivity, true});
    }
    std::stable_sort(
        read.summaries.begin(), read.summaries.end(),
        [](const BrowserHistoryData& a, const BrowserHistoryData& b) { return a.totalEntries > b.totalEntries; });
    return read;
}

QList<AdvancedBrowsingEntry> readMerged(const QList<BrowserToRead>& browsers, qint64 rowsPerProfile)
{
    QList<AdvancedBrowsingEntry> entries;
    for (const BrowserToRead& b : browsers) {
        for (const BrowserProfile& profile : b.reader->getAllProfiles()) {
            if (holdsHistory(profile, b.browser))
                appendEntries(entries, b, profile, b.reader->getDetailedHistory(profile, rowsPerProfile, 0));
        }
    }
    sortNewestFirst(entries);
    return entries;
}

} // namespace

void HistoryLoading::loadBrowserData(qint64 limit, std::function<void()> then)
{
    readBrowsers(limit, false, std::move(then));
}

void HistoryLoading::readBrowsers(qint64 limit, bool prepareMerge, std::function<void()> then)
{
    const qint64 cap = std::min(limit, kRowsPerProfile);
    // The merge takes the newest kRowsPerProfile rows of each profile.
    const bool withEntries = prepareMerge && cap == kRowsPerProfile;
    QList<BrowserToRead> browsers;
    for (const BrowserInfo& info : m_frame.installedBrowsers()) {
        if (std::shared_ptr<const BrowserReader> reader = m_detector.getBrowserReader(info.type))
            browsers.append({info.type, displayName(info.type), std::move(reader)});
    }
    const quint64 request = ++m_summaryRequest;
    m_preparedMerge.reset();
    const auto apply = [this, request, withEntries, then = std::move(then)](BrowsersRead read) {
        if (request != m_summaryRequest)
            return; // a later load replaces this one
        m_history.setAllBrowserData(read.summaries);
        m_history.setHistoryCategories(categoryNames());
        if (withEntries)
            m_preparedMerge = std::move(read.entries);
        if (then)
            then();
    };
    // A read that fails counts as histories that cannot be read: nothing is found.
    platform::runThenCallback(
        m_context.get(), [browsers, cap, withEntries] { return readBrowsersOnPool(browsers, cap, withEntries); },
        apply, [apply] { apply(BrowsersRead{}); });
}

void HistoryLoading::selectBrowsersWithData()
{
    QSet<QString> selected;
    const auto preferred = m_frame.preferredBrowser();
    for (const BrowserHistoryData& summary : m_history.allBrowserData()) {
        if (summary.totalEntries < 1)
            continue;
        if (preferred && summary.browser != *preferred)
            continue;
        selected.insert(displayName(summary.browser));
    }
    m_history.setSelectedBrowserProfiles(selected);
    QTimer::singleShot(0, &m_history, [this] { loadUniversalHistory(); });
}

void HistoryLoading::loadUniversalHistory()
{
    const quint64 request = ++m_mergeRequest;
    const std::optional<QHash<QString, QList<AdvancedBrowsingEntry>>> prepared = std::exchange(m_preparedMerge, {});
    if (m_history.selectedBrowserProfiles().isEmpty()) {
        m_history.setHistoryEntries({});
        return;
    }

    QList<std::pair<SupportedBrowser, QString>> selected;
    for (const QString& name : m_history.selectedBrowserProfiles()) {
        const auto browser = browserFromDisplayName(name);
        if (!browser)
            continue;
        const auto installed = std::find_if(m_frame.installedBrowsers().cbegin(), m_frame.installedBrowsers().cend(),
                                            [&](const BrowserInfo& info) { return info.type == *browser; });
        if (installed != m_frame.installedBrowsers().cend())
            selected.append({*browser, name});
    }
    if (prepared) {
        // Right after the full load's count: made from the rows it read.
        QList<AdvancedBrowsingEntry> entries;
        for (const auto& [browser, name] : selected)
            entries.append(prepared->value(name));
        sortNewestFirst(entries);
        applyMerged(std::move(entries));
        return;
    }
    QList<BrowserToRead> browsers;
    for (const auto& [browser, name] : selected) {
        if (std::shared_ptr<const BrowserReader> reader = m_detector.getBrowserReader(browser))
            browsers.append({browser, name, std::move(reader)});
    }
    const auto apply = [this, request](QList<AdvancedBrowsingEntry> entries) {
        if (request != m_mergeRequest)
            return; // a later load or clear replaces this one
        applyMerged(std::move(entries));
    };
    platform::runThenCallback(
        m_context.get(), [browsers] { return readMerged(browsers, kRowsPerProfile); }, apply,
        [apply] { apply({}); });
}

void HistoryLoading::applyMerged(QList<AdvancedBrowsingEntry> entries)
{
    m_history.setHistoryEntries(entries);
    HistoryBrowsing::updateCategories(m_history);
    if (m_frame.selectedSection() == AppSection::report)
        m_reports.generateWhenMissing();
}

void HistoryLoading::manualRefresh()
{
    m_history.setLastRefreshTime(platform::Clock::current());
    detectInstalledBrowsers();
    m_history.setIsLoadingHistory(false);
    m_history.setIsLoadingPage(false);
    if (m_frame.pagesPreparedEntries()) {
        putBackOnboardingEntries(m_history.currentPage());
        HistoryBrowsing::updateCategories(m_history);
        return;
    }
    loadAllBrowserHistory();
}

void HistoryLoading::putBackOnboardingEntries(int page)
{
    ++m_mergeRequest; // a merge still being read does not replace them
    m_preparedMerge.reset();
    m_history.setHistoryEntries(
        HistoryBrowsing::pageOf(m_frame.preloadedData(), page, m_history.entriesPerPage(), m_frame.totalEntryCount()));
    m_history.setTotalAvailableEntries(m_frame.totalEntryCount());
}

bool HistoryLoading::takeOverOnboardingEntries()
{
    const QList<AdvancedBrowsingEntry>& preloaded = m_frame.preloadedData();
    if (preloaded.isEmpty())
        return false;
    putBackOnboardingEntries(1);
    const qint64 total = m_frame.totalEntryCount();
    const qint64 perPage = m_history.entriesPerPage();
    m_history.setTotalPages(int(std::max<qint64>(1, (total + perPage - 1) / perPage)));
    m_history.setCurrentPage(1);
    if (const auto preferred = m_frame.preferredBrowser()) {
        m_history.setAllBrowserData({BrowserHistoryData{*preferred, 1, total, preloaded.first().visitTime, true}});
        m_history.setSelectedBrowserProfiles({displayName(*preferred)});
    }
    HistoryBrowsing::updateCategories(m_history);
    return true;
}

} // namespace quorvi
