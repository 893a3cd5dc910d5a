#pragma once

#include <QList>
#include <QObject>
#include <QSet>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class AiState;
class BrowserDetector;
class EmbeddingStore;
namespace platform {
class UserDefaults;
}

// Whether the stored embeddings count as present (hasEmbeddings), with the
// coverage figures: the restore of what the onboarding recorded, and the check that reads
// every installed browser's newest history (on the pool, a browser at a time) and counts how
// much of it is embedded.
class CoverageCheck : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRowsPerProfile = 2000;
    static constexpr qsizetype kMaxEntries = 40000;
    static constexpr double kMinimumRate = 0.95;
    static constexpr qint64 kMaximumNew = 10;

    CoverageCheck(AiState& state, EmbeddingStore& store, platform::UserDefaults& defaults,
                  const BrowserDetector& detector, QObject* parent = nullptr);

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
    void countEmbedded(const QSet<QString>& ids);
    void checkForRecentHistory();
    void determineEmbeddingStatus();

    AiState& m_state;
    EmbeddingStore& m_store;
    platform::UserDefaults& m_defaults;
    const BrowserDetector& m_detector;
    bool m_running = false;
    int m_checksStarted = 0;
    QList<BrowserInfo> m_browsers;
    QList<AdvancedBrowsingEntry> m_collected;
};

} // namespace quorvi
