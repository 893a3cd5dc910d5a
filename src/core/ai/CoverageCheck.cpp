#include "core/ai/CoverageCheck.h"

#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/ai/AiState.h"
#include "core/ai/EmbeddingStore.h"
#include "core/history/BrowserDetector.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

CoverageCheck::CoverageCheck(AiState& state, EmbeddingStore& store, platform::UserDefaults& defaults,
                             const BrowserDetector& detector, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_store(store)
    , m_defaults(defaults)
    , m_detector(detector)
{
}

void CoverageCheck::checkForOnboardingEmbeddings()
{
    platform::UserDefaults& defaults = m_defaults;
    AiState& state = m_state;
    if (defaults.boolValue(platform::DefaultsKey::embeddingsExist) != true)
        return;
    state.setHasEmbeddings(true);
    if (const auto last = defaults.dateValue(platform::DefaultsKey::lastEmbeddingSync))
        state.setLastEmbeddingSync(last);
    // The count comes from a decode in the background (which also leaves the store ready for
    // the first question); the figures that depend on it follow when it arrives, unless a
    // coverage check has set them since.
    const auto total = defaults.integerValue(platform::DefaultsKey::lastSyncHistoryCount);
    if (total) {
        state.setTotalHistoryCount(*total);
        state.setNewHistoryCount(0);
    }
    m_store.countLater(this, [this, total, checks = m_checksStarted](qsizetype count) {
        if (checks != m_checksStarted)
            return;
        AiState& state = m_state;
        state.setEmbeddedHistoryCount(count);
        if (total)
            state.setEmbeddingCompletionRate(*total >= 1 ? double(count) / double(*total) : 0.0);
    });
}

bool CoverageCheck::checkExistingEmbeddings()
{
    if (m_running)
        return false;
    m_running = true;
    ++m_checksStarted;
    // Step 1: the scan, one browser per turn of the event loop.
    AiState& state = m_state;
    state.setAllBrowserHistoryEntries({});
    state.setTotalHistoryCount(0);
    m_collected.clear();
    m_browsers = m_detector.detectInstalledBrowsers();
    m_store.preload();
    QTimer::singleShot(0, this, [this] { scanBrowser(0); });
    return true;
}

namespace {

// The newest rows of each profile of a browser that has a history file, as entries: one list
// per profile, in the reader's order. Runs on the pool.
QList<QList<AdvancedBrowsingEntry>> readProfiles(const BrowserReader& reader, SupportedBrowser browser)
{
    const QString browserName = displayName(browser);
    QList<QList<AdvancedBrowsingEntry>> profiles;
    for (const BrowserProfile& profile : reader.getAllProfiles()) {
        if (!QFileInfo::exists(profile.path + QLatin1Char('/') + historyFileName(browser)))
            continue;
        QList<AdvancedBrowsingEntry>& entries = profiles.emplace_back();
        for (const BrowsingEntry& row : reader.getDetailedHistory(profile, CoverageCheck::kRowsPerProfile, 0)) {
            if (row.url.isEmpty())
                continue;
            const QString domain = extractDomain(row.url);
            entries.append(makeEntry(browserName, profile.path, row, row.title.isEmpty() ? domain : row.title, domain,
                                     categorizeURL(row.url)));
        }
    }
    return profiles;
}

} // namespace

void CoverageCheck::scanBrowser(qsizetype index)
{
    if (index >= m_browsers.size()) {
        finishScan();
        return;
    }
    const SupportedBrowser browser = m_browsers.at(index).type;
    const std::shared_ptr<const BrowserReader> reader = m_detector.getBrowserReader(browser);
    if (!reader) {
        QTimer::singleShot(0, this, [this, index] { scanBrowser(index + 1); });
        return;
    }
    // The browser's profiles are copied and read on the pool; their entries come back here.
    platform::runThenCallback(
        this, [reader, browser] { return readProfiles(*reader, browser); },
        [this, index](QList<QList<AdvancedBrowsingEntry>> profiles) {
            for (QList<AdvancedBrowsingEntry>& entries : profiles) {
                m_collected.append(std::move(entries));
                m_state.setTotalHistoryCount(m_collected.size());
            }
            QTimer::singleShot(0, this, [this, index] { scanBrowser(index + 1); });
        },
        // A browser whose profiles cannot be read adds no rows, as an unreadable profile does.
        [this, index] { QTimer::singleShot(0, this, [this, index] { scanBrowser(index + 1); }); });
}

void CoverageCheck::finishScan()
{
    std::stable_sort(
        m_collected.begin(), m_collected.end(),
        [](const AdvancedBrowsingEntry& a, const AdvancedBrowsingEntry& b) { return a.visitTime > b.visitTime; });
    if (m_collected.size() > kMaxEntries)
        m_collected.resize(kMaxEntries);
    AiState& state = m_state;
    state.setTotalHistoryCount(m_collected.size());
    state.setAllBrowserHistoryEntries(m_collected);
    m_collected.clear();
    QTimer::singleShot(0, this, [this] { validateExistingEmbeddings(); });
}

void CoverageCheck::validateExistingEmbeddings()
{
    m_state.setEmbeddedHistoryCount(0);
    // The identifiers come once the store is in memory; a decode still running at the
    // window's start is not waited for here.
    m_store.storedIdsLater(this, [this](const QSet<QString>& ids) { countEmbedded(ids); });
}

void CoverageCheck::countEmbedded(const QSet<QString>& ids)
{
    AiState& state = m_state;
    // The embeddings cover what the onboarding was asked to prepare: the newest visits of the
    // browser that was chosen, as many as were chosen. Visits of a browser none of whose
    // visits is embedded, and visits older than a browser's oldest embedded one, lie outside
    // that choice and would otherwise count as missing (turning the chat off as soon as the
    // model server is tested). With nothing embedded at all, everything counts.
    const QList<AdvancedBrowsingEntry>& scanned = state.allBrowserHistoryEntries();
    QHash<QString, Timestamp> oldestEmbedded;
    for (const AdvancedBrowsingEntry& entry : scanned) {
        if (!ids.contains(entry.idText()))
            continue;
        const auto found = oldestEmbedded.find(entry.browser);
        if (found == oldestEmbedded.end())
            oldestEmbedded.insert(entry.browser, entry.visitTime);
        else if (entry.visitTime < *found)
            *found = entry.visitTime;
    }
    if (!oldestEmbedded.isEmpty()) {
        QList<AdvancedBrowsingEntry> covered;
        for (const AdvancedBrowsingEntry& entry : scanned) {
            const auto found = oldestEmbedded.constFind(entry.browser);
            if (found != oldestEmbedded.cend() && !(entry.visitTime < *found))
                covered.append(entry);
        }
        state.setTotalHistoryCount(covered.size());
        state.setAllBrowserHistoryEntries(covered);
    }
    qint64 embedded = 0;
    for (const AdvancedBrowsingEntry& entry : state.allBrowserHistoryEntries()) {
        if (ids.contains(entry.idText()))
            ++embedded;
    }
    state.setEmbeddedHistoryCount(embedded);
    QTimer::singleShot(0, this, [this] { checkForRecentHistory(); });
}

void CoverageCheck::checkForRecentHistory()
{
    AiState& state = m_state;
    state.setNewHistoryCount(0);
    if (const auto last = m_defaults.dateValue(platform::DefaultsKey::lastEmbeddingSync)) {
        const auto& entries = state.allBrowserHistoryEntries();
        state.setNewHistoryCount(std::count_if(entries.begin(), entries.end(),
                                               [&](const AdvancedBrowsingEntry& e) { return e.visitTime > *last; }));
    } else {
        state.setNewHistoryCount(state.totalHistoryCount());
    }
    QTimer::singleShot(0, this, [this] { determineEmbeddingStatus(); });
}

void CoverageCheck::determineEmbeddingStatus()
{
    AiState& state = m_state;
    const qint64 total = state.totalHistoryCount();
    const double rate = total >= 1 ? double(state.embeddedHistoryCount()) / double(total) : 0.0;
    state.setEmbeddingCompletionRate(rate);
    state.setHasEmbeddings(rate >= kMinimumRate && state.newHistoryCount() <= kMaximumNew);
    if (const auto last = m_defaults.dateValue(platform::DefaultsKey::lastEmbeddingSync))
        state.setLastEmbeddingSync(last);
    m_running = false;
    Q_EMIT finished();
}

} // namespace quorvi
