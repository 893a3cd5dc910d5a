#pragma once

#include <QList>
#include <QObject>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class EmbeddingStore;
class MainWindowModel;

// Whether the stored embeddings count as present (the window's hasEmbeddings), with the
// coverage figures: the restore of what the onboarding recorded, and the check that reads
// every installed browser's newest history and counts how much of it is embedded.
class CoverageCheck : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRowsPerProfile = 2000;
    static constexpr qsizetype kMaxEntries = 40000;
    static constexpr double kMinimumRate = 0.95;
    static constexpr qint64 kMaximumNew = 10;

    CoverageCheck(MainWindowModel& model, EmbeddingStore& store, QObject* parent = nullptr);

    // Takes over "EmbeddingsExist", "LastEmbeddingSync" and "LastSyncHistoryCount".
    void checkForOnboardingEmbeddings();
    // Starts the check and returns at once; refused (false) while a check runs.
    bool checkExistingEmbeddings();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // A check has set its figures.
    void finished();

private:
    void scanBrowser(qsizetype index);
    void finishScan();
    void validateExistingEmbeddings();
    void checkForRecentHistory();
    void determineEmbeddingStatus();

    MainWindowModel& m_model;
    EmbeddingStore& m_store;
    bool m_running = false;
    int m_checksStarted = 0;
    QList<BrowserInfo> m_browsers;
    QList<AdvancedBrowsingEntry> m_collected;
};

} // namespace quorvi
