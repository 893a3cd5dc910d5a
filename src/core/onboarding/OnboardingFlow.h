#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/Delays.h"
#include "core/services/AppServices.h"

namespace quorvi {

class BrowserDetector;
class EmbeddingRun;
class HistoryLoad;
namespace platform {
class UserDefaults;
}

// What the onboarding reaches outside itself: the application's services and its pauses.
struct OnboardingServices : AppServices {
    platform::Delays delays = platform::Delays::current();
};

// The first-run flow without its widgets: four pages, always forward: browser choice,
// history load, size choice, embedding. It creates the load and the embedding run when
// their pages come, passes their results on and, once the run reports success, sends
// `completed` with the chosen browser, the prepared entries and their number.
//
// When the chosen size is larger than what the load read while the history holds more, the
// entries for that size are read again with the load's plan before the run starts; the
// entries and count handed on are those actually prepared.
class OnboardingFlow : public QObject {
    Q_OBJECT
public:
    enum class Page {
        browserChoice,
        historyLoad,
        sizeChoice,
        embedding
    };
    static constexpr qint64 kDefaultHistoryCount = 10000;

    explicit OnboardingFlow(QList<BrowserInfo> availableBrowsers, OnboardingServices services = {},
                            QObject* parent = nullptr);
    ~OnboardingFlow() override;

    const QList<BrowserInfo>& availableBrowsers() const { return m_availableBrowsers; }
    const std::optional<SupportedBrowser>& selectedBrowser() const { return m_selectedBrowser; }
    qint64 selectedHistoryCount() const { return m_selectedHistoryCount; }
    const QList<AdvancedBrowsingEntry>& loadedHistoryData() const { return m_loadedHistoryData; }
    qint64 totalHistoryCount() const { return m_totalHistoryCount; }
    const OnboardingServices& services() const { return m_services; }

    Page currentPage() const;
    // The first selectedHistoryCount() entries of the loaded ones (a new list).
    QList<AdvancedBrowsingEntry> preparedEntries() const;
    // More history is being read for the chosen size.
    bool isReadingMoreHistory() const { return m_readingMore; }

    // The pages' controllers, present from their page on.
    HistoryLoad* historyLoad() const;
    EmbeddingRun* embeddingRun() const;

    // A card was chosen (only while the browser choice page shows).
    void selectBrowser(SupportedBrowser browser);
    // Continue: to the history load (needs a chosen browser).
    void proceedWithSelection();
    // The pages' completions.
    void historyLoadFinished(const QList<AdvancedBrowsingEntry>& entries, qint64 total);
    void historySizeChosen(qint64 count);
    void embeddingFinished(bool success);

Q_SIGNALS:
    void selectionChanged();
    void pageChanged(quorvi::OnboardingFlow::Page page);
    // Once, after the run succeeded.
    void completed(std::optional<quorvi::SupportedBrowser> browser, const QList<quorvi::AdvancedBrowsingEntry>& entries,
                   qint64 count);

private:
    const BrowserDetector& detector() const;
    platform::UserDefaults& defaults() const;
    void readMoreHistory(qint64 target);

    QList<BrowserInfo> m_availableBrowsers;
    OnboardingServices m_services;
    std::optional<SupportedBrowser> m_selectedBrowser;
    bool m_showingHistoryLoad = false;
    bool m_historyLoadComplete = false;
    bool m_showingHistorySelection = false;
    bool m_historySelectionComplete = false;
    qint64 m_selectedHistoryCount = kDefaultHistoryCount;
    QList<AdvancedBrowsingEntry> m_loadedHistoryData;
    qint64 m_totalHistoryCount = 0;
    bool m_readingMore = false;
    bool m_completed = false;

    QPointer<HistoryLoad> m_load;
    QPointer<EmbeddingRun> m_run;
};

} // namespace quorvi
