#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/onboarding/HistoryLoadPlan.h"
#include "core/platform/Delays.h"

namespace quorvi {

class BrowserDetector;

// The onboarding's history load: reads the chosen browser's history off the GUI thread in
// three jobs (reader, estimate and read plan; conversion; sort), reports its progress in
// seven named steps and hands every entry it read, newest first, with the estimated total to
// the flow. Its state is read and changed on the GUI thread only; its timers and the jobs'
// replies end with it.
class HistoryLoad : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressEvery = 50;

    HistoryLoad(const BrowserDetector& detector, std::optional<SupportedBrowser> selectedBrowser,
                QList<BrowserInfo> availableBrowsers, qint64 selectedHistoryCount,
                platform::Delays delays = platform::Delays::current(), QObject* parent = nullptr);
    ~HistoryLoad() override;

    // The seven step captions.
    static const QStringList& loadingSteps();
    // The caption of a step ("Processing complete" beyond the last one).
    static QString stepCaption(int step);

    std::optional<SupportedBrowser> selectedBrowser() const { return m_selectedBrowser; }
    qint64 selectedHistoryCount() const { return m_selectedHistoryCount; }
    int currentStep() const { return m_currentStep; }
    double progress() const { return m_progress; }
    const QList<AdvancedBrowsingEntry>& loadedEntries() const { return m_loadedEntries; }
    bool isCompleted() const { return m_isCompleted; }
    qint64 totalEntries() const { return m_totalEntries; }
    qint64 processedEntries() const { return m_processedEntries; }

    // The page came on screen: starts a load of its own (nothing without a chosen browser
    // that is among the available ones).
    void startAnalyticsLoading();

Q_SIGNALS:
    // Any of the fields above changed.
    void changed();
    // A step change (also sent for a repeated step with new progress).
    void stepChanged(int step, double progress);
    // The result, once per load, 2 s after the completion mark.
    void completed(const QList<AdvancedBrowsingEntry>& entries, qint64 total);

private:
    void accessBrowserDatabase(const BrowserInfo& browserInfo, qint64 selectedCount);
    void processHistoryEntries(QList<HistoryLoadPlan::Row> rows, const QString& browserName);
    void categorizeAndStore(QList<AdvancedBrowsingEntry> entries);
    void updateProgress(int step, double progress);
    void completeLoading();

    const BrowserDetector& m_detector;
    std::optional<SupportedBrowser> m_selectedBrowser;
    QList<BrowserInfo> m_availableBrowsers;
    qint64 m_selectedHistoryCount;
    platform::Delays m_delays;

    int m_currentStep = 0;
    double m_progress = 0;
    QList<AdvancedBrowsingEntry> m_loadedEntries;
    bool m_isCompleted = false;
    qint64 m_totalEntries = 0;
    qint64 m_processedEntries = 0;
};

} // namespace quorvi
