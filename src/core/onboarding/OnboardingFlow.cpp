#include "core/onboarding/OnboardingFlow.h"

#include "core/history/BrowserDetector.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "core/onboarding/HistoryLoadPlan.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

OnboardingFlow::OnboardingFlow(QList<BrowserInfo> availableBrowsers, OnboardingServices services, QObject* parent)
    : QObject(parent)
    , m_availableBrowsers(std::move(availableBrowsers))
    , m_services(std::move(services))
{
}

OnboardingFlow::~OnboardingFlow() = default;

const BrowserDetector& OnboardingFlow::detector() const
{
    return m_services.resolvedDetector();
}

platform::UserDefaults& OnboardingFlow::defaults() const
{
    return m_services.resolvedDefaults();
}

HistoryLoad* OnboardingFlow::historyLoad() const
{
    return m_load;
}

EmbeddingRun* OnboardingFlow::embeddingRun() const
{
    return m_run;
}

OnboardingFlow::Page OnboardingFlow::currentPage() const
{
    if (!m_showingHistoryLoad && !m_showingHistorySelection)
        return Page::browserChoice;
    if (m_showingHistoryLoad && !m_historyLoadComplete)
        return Page::historyLoad;
    if (m_showingHistorySelection && !m_historySelectionComplete)
        return Page::sizeChoice;
    return Page::embedding;
}

QList<AdvancedBrowsingEntry> OnboardingFlow::preparedEntries() const
{
    return m_loadedHistoryData.mid(0, qsizetype(std::min<qint64>(m_selectedHistoryCount, m_loadedHistoryData.size())));
}

void OnboardingFlow::selectBrowser(SupportedBrowser browser)
{
    if (currentPage() != Page::browserChoice || m_selectedBrowser == browser)
        return;
    m_selectedBrowser = browser;
    Q_EMIT selectionChanged();
}

void OnboardingFlow::proceedWithSelection()
{
    if (currentPage() != Page::browserChoice || !m_selectedBrowser)
        return;
    m_showingHistoryLoad = true;
    m_load = new HistoryLoad(detector(), m_selectedBrowser, m_availableBrowsers, m_selectedHistoryCount,
                             m_services.delays, this);
    connect(m_load, &HistoryLoad::completed, this, &OnboardingFlow::historyLoadFinished);
    Q_EMIT pageChanged(Page::historyLoad);
}

void OnboardingFlow::historyLoadFinished(const QList<AdvancedBrowsingEntry>& entries, qint64 total)
{
    if (currentPage() != Page::historyLoad)
        return;
    m_loadedHistoryData = entries;
    m_totalHistoryCount = total;
    m_historyLoadComplete = true;
    m_showingHistorySelection = true;
    Q_EMIT pageChanged(Page::sizeChoice);
}

void OnboardingFlow::historySizeChosen(qint64 count)
{
    if (currentPage() != Page::sizeChoice)
        return;
    m_selectedHistoryCount = std::max<qint64>(count, 0);
    m_historySelectionComplete = true;
    const bool readMore = m_selectedHistoryCount > m_loadedHistoryData.size()
        && m_loadedHistoryData.size() < m_totalHistoryCount && m_selectedBrowser;
    std::optional<QList<AdvancedBrowsingEntry>> entries;
    if (!readMore)
        entries = preparedEntries();
    m_run = new EmbeddingRun(m_selectedBrowser, entries, m_selectedHistoryCount, true, m_services.ollamaBaseUrl,
                             defaults(), m_services.delays, this);
    connect(m_run, &EmbeddingRun::completed, this, &OnboardingFlow::embeddingFinished);
    if (readMore)
        readMoreHistory(m_selectedHistoryCount);
    Q_EMIT pageChanged(Page::embedding);
}

void OnboardingFlow::readMoreHistory(qint64 target)
{
    m_readingMore = true;
    const BrowserDetector* detector = &this->detector();
    const SupportedBrowser browser = *m_selectedBrowser;
    platform::runThenCallback(
        this,
        [detector, browser, target] {
            QList<AdvancedBrowsingEntry> entries;
            if (const std::unique_ptr<BrowserReader> reader = detector->getBrowserReader(browser))
                entries = HistoryLoadPlan::readEntries(*reader, browser, target);
            return entries;
        },
        [this](QList<AdvancedBrowsingEntry> entries) {
            m_readingMore = false;
            // A read that found fewer rows than before (history cleared meanwhile) does not
            // shrink what was already loaded.
            if (entries.size() > m_loadedHistoryData.size())
                m_loadedHistoryData = std::move(entries);
            if (m_run)
                m_run->setEntries(preparedEntries());
        },
        // A read that fails finds no more rows: the run goes on with what was loaded.
        [this] {
            m_readingMore = false;
            if (m_run)
                m_run->setEntries(preparedEntries());
        });
}

void OnboardingFlow::embeddingFinished(bool success)
{
    if (!success || m_completed || !m_selectedBrowser || !m_run)
        return;
    m_completed = true;
    const QList<AdvancedBrowsingEntry> entries = m_run->historyData();
    Q_EMIT completed(m_selectedBrowser, entries, entries.size());
}

} // namespace quorvi
