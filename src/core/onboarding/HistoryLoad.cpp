#include "core/onboarding/HistoryLoad.h"

#include <QTimer>

#include "core/history/BrowserDetector.h"
#include "core/platform/AsyncTask.h"

namespace quorvi {

HistoryLoad::HistoryLoad(const BrowserDetector& detector, std::optional<SupportedBrowser> selectedBrowser,
                         QList<BrowserInfo> availableBrowsers, qint64 selectedHistoryCount, platform::Delays delays,
                         QObject* parent)
    : QObject(parent)
    , m_detector(detector)
    , m_selectedBrowser(selectedBrowser)
    , m_availableBrowsers(std::move(availableBrowsers))
    , m_selectedHistoryCount(selectedHistoryCount)
    , m_delays(delays)
{
}

HistoryLoad::~HistoryLoad() = default;

const QStringList& HistoryLoad::loadingSteps()
{
    static const QStringList steps = {
        QStringLiteral("Initializing browser connection"),
        QStringLiteral("Scanning browsing history"),
        QStringLiteral("Processing URL metadata"),
        QStringLiteral("Categorizing websites"),
        QStringLiteral("Generating analytics"),
        QStringLiteral("Optimizing data structure"),
        QStringLiteral("Finalizing setup"),
    };
    return steps;
}

QString HistoryLoad::stepCaption(int step)
{
    if (step >= 0 && step < loadingSteps().size())
        return loadingSteps().at(step);
    return QStringLiteral("Processing complete");
}

void HistoryLoad::startAnalyticsLoading()
{
    if (!m_selectedBrowser || m_availableBrowsers.isEmpty())
        return;
    const auto info = std::find_if(m_availableBrowsers.cbegin(), m_availableBrowsers.cend(),
                                   [this](const BrowserInfo& b) { return b.type == *m_selectedBrowser; });
    if (info == m_availableBrowsers.cend())
        return;
    QTimer::singleShot(m_delays.loadStart, this, [this, browserInfo = *info] {
        updateProgress(0, 0.15);
        accessBrowserDatabase(browserInfo, m_selectedHistoryCount);
    });
}

namespace {
// What the first job learns: whether the browser has a reader, the estimated total and the
// rows of the read plan.
struct DatabaseRead {
    bool hasReader = false;
    qint64 estimate = 0;
    QList<HistoryLoadPlan::Row> rows;
};
} // namespace

void HistoryLoad::accessBrowserDatabase(const BrowserInfo& browserInfo, qint64 selectedCount)
{
    const GuiRelay progress(this);
    const BrowserDetector* detector = &m_detector;
    const SupportedBrowser browser = browserInfo.type;
    // The job reads through its own reader; its progress comes back through the relay.
    platform::runThenCallback(
        this,
        [progress, detector, browser, selectedCount, self = this] {
            DatabaseRead read;
            const std::unique_ptr<BrowserReader> reader = detector->getBrowserReader(browser);
            if (!reader)
                return read;
            read.hasReader = true;
            progress.post([self] { self->updateProgress(1, 0.25); });
            const QList<BrowserProfile> profiles = HistoryLoadPlan::readableProfiles(*reader, browser);
            read.estimate = HistoryLoadPlan::estimateTotalCount(*reader, profiles);
            read.rows = HistoryLoadPlan::gatherRows(*reader, profiles, selectedCount, [progress, self](qint64 offset) {
                const double share = 0.25 + 0.15 * double(offset) / double(HistoryLoadPlan::kPagedRowLimit);
                progress.post([self, share] { self->updateProgress(1, share); });
            });
            return read;
        },
        [this, name = displayName(browser)](DatabaseRead read) {
            if (!read.hasReader) {
                completeLoading();
                return;
            }
            m_totalEntries = read.estimate;
            Q_EMIT changed();
            updateProgress(2, 0.4);
            processHistoryEntries(std::move(read.rows), name);
        },
        // A read that fails ends the load as one without a reader does.
        [this] { completeLoading(); });
}

void HistoryLoad::processHistoryEntries(QList<HistoryLoadPlan::Row> rows, const QString& browserName)
{
    const GuiRelay progress(this);
    platform::runThenCallback(
        this,
        [progress, rows = std::move(rows), browserName, self = this] {
            QList<AdvancedBrowsingEntry> entries;
            entries.reserve(rows.size());
            const qint64 total = rows.size();
            for (const HistoryLoadPlan::Row& row : rows) {
                entries.append(HistoryLoadPlan::convert(row, browserName));
                const qint64 count = entries.size();
                if (count % kProgressEvery == 0) {
                    progress.post([self, count, total] {
                        self->m_processedEntries = count;
                        Q_EMIT self->changed();
                        self->updateProgress(2, 0.4 + 0.3 * double(count) / double(total));
                    });
                }
            }
            return entries;
        },
        [this](QList<AdvancedBrowsingEntry> entries) {
            m_processedEntries = entries.size();
            Q_EMIT changed();
            updateProgress(3, 0.75);
            categorizeAndStore(std::move(entries));
        },
        [this] { completeLoading(); });
}

void HistoryLoad::categorizeAndStore(QList<AdvancedBrowsingEntry> entries)
{
    platform::runThenCallback(
        this,
        [entries = std::move(entries)]() mutable {
            HistoryLoadPlan::sortNewestFirst(entries);
            return std::move(entries);
        },
        [this](QList<AdvancedBrowsingEntry> entries) {
            updateProgress(4, 0.85);
            QTimer::singleShot(m_delays.loadStepFive, this, [this, entries = std::move(entries)]() mutable {
                updateProgress(5, 0.95);
                QTimer::singleShot(m_delays.loadStepSix, this, [this, entries = std::move(entries)]() mutable {
                    updateProgress(6, 1.0);
                    m_loadedEntries = std::move(entries);
                    Q_EMIT changed();
                    QTimer::singleShot(m_delays.loadCompletionMark, this, [this] { completeLoading(); });
                });
            });
        },
        [this] { completeLoading(); });
}

void HistoryLoad::updateProgress(int step, double progress)
{
    m_currentStep = step;
    m_progress = progress;
    Q_EMIT stepChanged(step, progress);
    Q_EMIT changed();
}

void HistoryLoad::completeLoading()
{
    m_isCompleted = true;
    Q_EMIT changed();
    QTimer::singleShot(m_delays.loadHandOver, this, [this] { Q_EMIT completed(m_loadedEntries, m_totalEntries); });
}

} // namespace quorvi
