#include "core/ai/BackgroundSync.h"

#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/ai/AiState.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingRequests.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/OllamaClient.h"
#include "core/history/BrowserDetector.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Clock.h"
#include "core/platform/Console.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

BackgroundSync::BackgroundSync(AiState& state, OllamaClient& client, EmbeddingStore& store,
                               platform::UserDefaults& defaults, const BrowserDetector& detector,
                               BrowserSelection browsers, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_client(client)
    , m_store(store)
    , m_defaults(defaults)
    , m_detector(detector)
    , m_browsers(std::move(browsers))
{
    const auto stored = m_defaults.doubleValue(platform::DefaultsKey::backgroundSyncInterval);
    if (stored && offeredIntervals().contains(*stored))
        m_state.setBackgroundSyncInterval(*stored);
    // The switch as the user left it: sync that was turned off stays off in the next window.
    if (const auto enabled = m_defaults.boolValue(platform::DefaultsKey::backgroundSyncEnabled))
        m_state.setIsBackgroundSyncEnabled(*enabled);
    // A change that could not be written is written by the next write that succeeds, this
    // window's or any other part's: the file then holds it, and the message goes.
    connect(&m_defaults, &platform::UserDefaults::writeEnded, this, [this](bool written) {
        if (written)
            m_state.setSettingsWriteFailure(std::nullopt);
    });
}

const QList<BackgroundSync::IntervalChoice>& BackgroundSync::intervalChoices()
{
    static const QList<IntervalChoice> choices = {
        {QStringLiteral("2 minutes"), 120.0},  {QStringLiteral("5 minutes"), 300.0},
        {QStringLiteral("10 minutes"), 600.0}, {QStringLiteral("30 minutes"), 1800.0},
        {QStringLiteral("1 hour"), 3600.0},
    };
    return choices;
}

const QList<double>& BackgroundSync::offeredIntervals()
{
    static const QList<double> intervals = [] {
        QList<double> seconds;
        for (const IntervalChoice& choice : intervalChoices())
            seconds << choice.seconds;
        return seconds;
    }();
    return intervals;
}

BackgroundSync::~BackgroundSync()
{
    if (QTimer* timer = m_state.backgroundSyncTimer())
        timer->stop();
}

void BackgroundSync::startBackgroundSync()
{
    AiState& state = m_state;
    if (!state.isBackgroundSyncEnabled() || state.backgroundSyncTimer())
        return;
    state.setLastBackgroundCheck(platform::Clock::current());
    const double seconds = state.backgroundSyncInterval();
    auto* timer = new QTimer(this);
    const double ms = std::clamp(seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
    timer->setInterval(int(ms));
    connect(timer, &QTimer::timeout, this, &BackgroundSync::performBackgroundSync);
    timer->start();
    state.setBackgroundSyncTimer(timer);
    platform::printLine(QStringLiteral("Background sync started - will check for new history every %1 minutes")
                            .arg(qint64(seconds / 60)));
}

void BackgroundSync::stopBackgroundSync()
{
    AiState& state = m_state;
    if (QTimer* timer = state.backgroundSyncTimer()) {
        timer->stop();
        timer->deleteLater();
    }
    state.setBackgroundSyncTimer(nullptr);
    platform::printLine(QStringLiteral("Background sync stopped"));
}

void BackgroundSync::toggleBackgroundSync()
{
    AiState& state = m_state;
    const bool enabled = !state.isBackgroundSyncEnabled();
    state.setIsBackgroundSyncEnabled(enabled);
    if (enabled && state.hasEmbeddings())
        startBackgroundSync();
    else
        stopBackgroundSync();
    m_defaults.setBool(platform::DefaultsKey::backgroundSyncEnabled, enabled);
    writeSettings();
}

void BackgroundSync::setBackgroundSyncInterval(double seconds)
{
    AiState& state = m_state;
    state.setBackgroundSyncInterval(seconds);
    m_defaults.setDouble(platform::DefaultsKey::backgroundSyncInterval, seconds);
    if (state.backgroundSyncTimer()) {
        stopBackgroundSync();
        if (state.isBackgroundSyncEnabled() && state.hasEmbeddings())
            startBackgroundSync();
    }
    writeSettings();
}

void BackgroundSync::writeSettings()
{
    // Written at once and checked, so a full disk is told now instead of losing the change
    // quietly at a later write. A change that failed stays pending in the defaults, so the
    // next write carries it too; one that succeeds takes the message away (see above).
    if (m_defaults.sync())
        return;
    const QString reason = m_defaults.syncFailureReason();
    m_state.setSettingsWriteFailure(
        kWriteFailurePrefix
        + (reason.isEmpty() ? QStringLiteral("The settings file could not be written.") : reason + QLatin1Char('.')));
}

void BackgroundSync::performBackgroundSync()
{
    if (m_running)
        return;
    const AiState& state = m_state;
    if (!state.hasEmbeddings() || !state.ollamaAvailable())
        return;
    m_running = true;
    m_tickStart = platform::Clock::current();
    platform::printLine(QStringLiteral("Starting background sync check..."));
    checkForNewHistoryEntries();
}

void BackgroundSync::finishTick()
{
    AiState& state = m_state;
    state.setLastBackgroundCheck(m_tickStart);
    m_defaults.setDate(platform::DefaultsKey::lastBackgroundSync, m_tickStart);
    platform::printLine(
        QStringLiteral("Background sync completed - found %1 new entries").arg(state.newEntriesSinceLastSync()));
    m_running = false;
    Q_EMIT tickFinished();
}

namespace {

// A selected browser's reader, made on the GUI thread and read on the pool.
struct BrowserToRead {
    QString name;
    std::shared_ptr<const BrowserReader> reader;
};

// The visits after `after` among the newest rows of every profile of the browsers, as entries.
QList<AdvancedBrowsingEntry> readNewEntries(const QList<BrowserToRead>& browsers, Timestamp after)
{
    QList<AdvancedBrowsingEntry> entries;
    for (const BrowserToRead& b : browsers) {
        for (const BrowserProfile& profile : b.reader->getAllProfiles()) {
            for (const BrowsingEntry& row : b.reader->getDetailedHistory(profile, BackgroundSync::kRowsPerProfile, 0)) {
                if (!(row.visitTime > after))
                    continue;
                const QString domain = extractDomain(row.url);
                entries.append(makeEntry(b.name, profile.path, row, row.title.isEmpty() ? domain : row.title, domain,
                                         categorizeURL(row.url)));
            }
        }
    }
    return entries;
}

// The entries whose identifier none of the stored elements carries, in their order.
QList<AdvancedBrowsingEntry> notStored(QList<AdvancedBrowsingEntry> entries, const StoredEmbeddings& stored)
{
    QSet<QByteArray> wanted;
    wanted.reserve(entries.size());
    for (const AdvancedBrowsingEntry& entry : entries)
        wanted.insert(entry.idText().toUtf8());
    QSet<QByteArray> found;
    for (qsizetype i = 0; i < stored.size() && found.size() < wanted.size(); ++i) {
        const QByteArrayView id = stored.utf8Id(i);
        const QByteArray key = QByteArray::fromRawData(id.data(), id.size());
        if (wanted.contains(key))
            found.insert(QByteArray(id.data(), id.size()));
    }
    if (!found.isEmpty())
        entries.removeIf([&found](const AdvancedBrowsingEntry& e) { return found.contains(e.idText().toUtf8()); });
    return entries;
}

} // namespace

void BackgroundSync::checkForNewHistoryEntries()
{
    AiState& state = m_state;
    const std::optional<Timestamp> last = state.lastEmbeddingSync();
    QList<BrowserToRead> browsers;
    if (last) {
        for (const SupportedBrowser browser : m_browsers ? m_browsers() : QList<SupportedBrowser>()) {
            if (std::shared_ptr<const BrowserReader> reader = m_detector.getBrowserReader(browser))
                browsers.append({displayName(browser), std::move(reader)});
        }
    }
    if (browsers.isEmpty()) {
        state.setNewEntriesSinceLastSync(0);
        finishTick();
        return;
    }
    // The run covers the visits made up to the moment it reads the histories; later ones are
    // left for the next run. Each profile is copied and read once, on the pool.
    m_readTime = platform::Clock::current();
    platform::runThenCallback(
        this, [browsers, after = *last] { return readNewEntries(browsers, after); },
        [this](QList<AdvancedBrowsingEntry> entries) {
            m_state.setNewEntriesSinceLastSync(entries.size());
            if (entries.isEmpty())
                finishTick();
            else
                generateEmbeddingsForNewEntries(std::move(entries));
        },
        // A read that fails ends the run as a failed request does; the visits are read again.
        [this](const std::exception_ptr& failure) {
            platform::printLine(QStringLiteral("Failed to read new history entries: ")
                                + platform::describeFailure(failure));
            finishTick();
        });
}

void BackgroundSync::generateEmbeddingsForNewEntries(QList<AdvancedBrowsingEntry> entries)
{
    platform::printLine(QStringLiteral("Generating embeddings for %1 new entries...").arg(entries.size()));
    // A visit stored by a run that failed later is not stored again. The store's elements are
    // compared once in memory, on the store's threads, over a copy that shares them.
    m_store.whenLoaded(this, [this, entries = std::move(entries)]() mutable {
        platform::runThenCallback(
            this,
            [entries = std::move(entries), stored = m_store.elements()]() mutable {
                return notStored(std::move(entries), stored);
            },
            [this](QList<AdvancedBrowsingEntry> fresh) {
                m_entries = std::move(fresh);
                embedNext(0, [this] { finishTick(); });
            },
            [this](const std::exception_ptr& failure) {
                platform::printLine(QStringLiteral("Failed to generate embeddings for new entries: ")
                                    + platform::describeFailure(failure));
                finishTick();
            },
            EmbeddingThreads::pool());
    });
}

void BackgroundSync::embedNext(qsizetype index, std::function<void()> done)
{
    if (index >= m_entries.size()) {
        // Every vector the replies held is on disk: the visits read count as done. A store
        // that failed ended the run as a failed request does, and they are read again.
        AiState& state = m_state;
        state.setLastEmbeddingSync(m_readTime);
        m_defaults.setDate(platform::DefaultsKey::lastEmbeddingSync, m_readTime);
        platform::printLine(
            QStringLiteral("Successfully generated embeddings for %1 new entries").arg(m_entries.size()));
        m_entries.clear();
        done();
        return;
    }
    const AdvancedBrowsingEntry& entry = m_entries.at(index);
    const QString document = EmbeddingDocument::createEnhancedEmbeddingText(entry);
    generateEmbeddingForText(m_client, m_store, document, entry.visitTime, entry.idText(), this,
                             [this, index, done = std::move(done)](const std::optional<OllamaError>& error) mutable {
                                 if (error) {
                                     platform::printLine(
                                         QStringLiteral("Failed to generate embeddings for new entries: ")
                                         + describe(*error));
                                     m_entries.clear();
                                     done();
                                     return;
                                 }
                                 QTimer::singleShot(kPauseMs, this, [this, index, done = std::move(done)]() mutable {
                                     embedNext(index + 1, std::move(done));
                                 });
                             });
}

} // namespace quorvi
