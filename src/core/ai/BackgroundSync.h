#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class AiState;
class BrowserDetector;
class EmbeddingStore;
class OllamaClient;
namespace platform {
class UserDefaults;
}

// The periodic sync that embeds the visits made since the last embedding run, in the
// browsers that its owner names. Its timer lives in the AI state (backgroundSyncTimer).
// A tick that finds the previous one still running returns at once. A tick reads each
// profile's history once, off the GUI thread, and skips the visits the store already holds
// (those a failed tick stored before it ended); the store checks each visit again as it goes
// in, so no visit is stored twice, not even by the syncs of two windows at once.
class BackgroundSync : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRowsPerProfile = 1000;
    static constexpr int kPauseMs = 100;
    // The start of the message told when a change of the switch or the interval cannot be
    // written; the reason follows.
    static inline const QString kWriteFailurePrefix = QStringLiteral("Failed to save settings: ");
    // An interval the user can choose, with the name the Settings menu shows for it.
    struct IntervalChoice {
        QString label;
        double seconds;
    };
    // The intervals the user can choose from, shortest first.
    static const QList<IntervalChoice>& intervalChoices();
    // Their lengths in seconds.
    static const QList<double>& offeredIntervals();

    // The browsers whose new visits a tick embeds, asked for at each read.
    using BrowserSelection = std::function<QList<SupportedBrowser>()>;

    // Takes the interval the user chose last from the defaults into the state; a stored
    // value that is not one of the offered intervals leaves the state's own.
    BackgroundSync(AiState& state, OllamaClient& client, EmbeddingStore& store, platform::UserDefaults& defaults,
                   const BrowserDetector& detector, BrowserSelection browsers, QObject* parent = nullptr);
    ~BackgroundSync() override;

    void startBackgroundSync();
    void stopBackgroundSync();
    // The switch and the interval: each change is written at once; one that cannot be
    // written stays in effect, is told through the state's settingsWriteFailure and is
    // written with the next write of the settings, whichever part makes it, or at quit.
    // The message goes with the next write that succeeds.
    void toggleBackgroundSync();
    void setBackgroundSyncInterval(double seconds);

    // One tick (the timer's, or a test's).
    void performBackgroundSync();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // A tick that got past its guard has ended.
    void tickFinished();

private:
    void writeSettings();
    void checkForNewHistoryEntries();
    void generateEmbeddingsForNewEntries(QList<AdvancedBrowsingEntry> entries);
    void embedNext(qsizetype index, std::function<void()> done);
    void finishTick();

    AiState& m_state;
    OllamaClient& m_client;
    EmbeddingStore& m_store;
    platform::UserDefaults& m_defaults;
    const BrowserDetector& m_detector;
    BrowserSelection m_browsers;
    bool m_running = false;
    Timestamp m_tickStart;
    Timestamp m_readTime;
    QList<AdvancedBrowsingEntry> m_entries;
};

} // namespace quorvi
