#include "core/state/HistoryLoading.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "core/history/BrowserDetector.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/MainWindowModel.h"
#include "core/state/ReportService.h"

namespace quorvi {

HistoryLoading::HistoryLoading(MainWindowModel& model)
    : m_model(model)
{
}

HistoryLoading::~HistoryLoading() = default;

void HistoryLoading::detectInstalledBrowsers()
{
    MainWindowState& state = m_model.state();
    QList<BrowserInfo> browsers = m_model.detector().detectInstalledBrowsers();
    if (const auto preferred = state.preferredBrowser()) {
        browsers.removeIf([&](const BrowserInfo& info) { return info.type != *preferred; });
    }
    state.setInstalledBrowsers(browsers);
    loadBrowserProfiles();
}

void HistoryLoading::loadBrowserProfiles()
{
    MainWindowState& state = m_model.state();
    QList<BrowserProfile> profiles;
    for (const BrowserInfo& info : state.installedBrowsers()) {
        const auto reader = m_model.detector().getBrowserReader(info.type);
        if (!reader)
            continue;
        profiles.append(reader->getAllProfiles());
    }
    state.setAvailableProfiles(profiles);
    if (!state.selectedProfile() && !profiles.isEmpty())
        state.setSelectedProfile(profiles.first());
}

void HistoryLoading::loadAllBrowserHistory()
{
    MainWindowState& state = m_model.state();
    state.setIsLoadingHistory(true);
    state.setAllBrowserData({});
    state.setHistoryEntries({});
    QTimer::singleShot(platform::Delays::current().historyLoad, &m_model, [this] {
        loadBrowserData(10000);
        selectBrowsersWithData();
        m_model.state().setIsLoadingHistory(false);
    });
}

void HistoryLoading::loadBrowserData(qint64 limit)
{
    MainWindowState& state = m_model.state();
    const qint64 cap = std::min(limit, kRowsPerProfile);
    QList<BrowserHistoryData> summaries;
    for (const BrowserInfo& info : state.installedBrowsers()) {
        const auto reader = m_model.detector().getBrowserReader(info.type);
        if (!reader)
            continue;
        const QList<BrowserProfile> profiles = reader->getAllProfiles();
        qint64 total = 0;
        std::optional<Timestamp> lastActivity;
        for (const BrowserProfile& profile : profiles) {
            const QList<BrowsingEntry> rows = reader->getDetailedHistory(profile, cap, 0);
            total += rows.size();
            if (!rows.isEmpty() && (!lastActivity || *lastActivity < rows.first().visitTime))
                lastActivity = rows.first().visitTime;
        }
        summaries.append(BrowserHistoryData{info.type, qint64(profiles.size()), total, lastActivity, true});
    }
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const BrowserHistoryData& a, const BrowserHistoryData& b) {
                         return a.totalEntries > b.totalEntries;
                     });
    state.setAllBrowserData(summaries);
    state.setHistoryCategories(categoryNames());
}

void HistoryLoading::selectBrowsersWithData()
{
    MainWindowState& state = m_model.state();
    QSet<QString> selected;
    const auto preferred = state.preferredBrowser();
    for (const BrowserHistoryData& summary : state.allBrowserData()) {
        if (summary.totalEntries < 1)
            continue;
        if (preferred && summary.browser != *preferred)
            continue;
        selected.insert(displayName(summary.browser));
    }
    state.setSelectedBrowserProfiles(selected);
    QTimer::singleShot(0, &m_model, [this] { loadUniversalHistory(); });
}

void HistoryLoading::loadUniversalHistory()
{
    MainWindowState& state = m_model.state();
    if (state.selectedBrowserProfiles().isEmpty()) {
        state.setHistoryEntries({});
        return;
    }

    QList<AdvancedBrowsingEntry> entries;
    for (const QString& name : state.selectedBrowserProfiles()) {
        const auto browser = browserFromDisplayName(name);
        if (!browser)
            continue;
        const auto installed = std::find_if(state.installedBrowsers().cbegin(), state.installedBrowsers().cend(),
                                            [&](const BrowserInfo& info) { return info.type == *browser; });
        if (installed == state.installedBrowsers().cend())
            continue;
        const auto reader = m_model.detector().getBrowserReader(*browser);
        if (!reader)
            continue;
        for (const BrowserProfile& profile : reader->getAllProfiles()) {
            if (!QFileInfo::exists(profile.path + QLatin1Char('/') + reader->historyFileName()))
                continue;
            const QList<BrowsingEntry> rows = reader->getDetailedHistory(profile, kRowsPerProfile, 0);
            for (const BrowsingEntry& row : rows) {
                if (row.url.isEmpty())
                    continue;
                const QString domain = extractDomain(row.url);
                const QString title = row.title.isEmpty() ? domain : row.title;
                entries.append(makeEntry(name, profile.path, row, title, domain, categorizeURL(row.url)));
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const AdvancedBrowsingEntry& a, const AdvancedBrowsingEntry& b) {
        return a.visitTime > b.visitTime;
    });
    state.setHistoryEntries(entries);
    m_model.historyBrowsing().updateCategoriesFromRealData();

    if (state.selectedSection() == AppSection::report && !state.report() && !state.historyEntries().isEmpty())
        m_model.reports().generateWeeklyReport();
}

void HistoryLoading::manualRefresh()
{
    MainWindowState& state = m_model.state();
    state.setLastRefreshTime(platform::Clock::current());
    detectInstalledBrowsers();
    state.setIsLoadingHistory(false);
    state.setIsLoadingPage(false);
    if (!state.preloadedData().isEmpty()) {
        state.setHistoryEntries(state.preloadedData());
        state.setTotalAvailableEntries(state.totalEntryCount());
        m_model.historyBrowsing().updateCategoriesFromRealData();
        return;
    }
    loadAllBrowserHistory();
}

} // namespace quorvi
