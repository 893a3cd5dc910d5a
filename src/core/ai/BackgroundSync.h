#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class EmbeddingStore;
class MainWindowModel;
class OllamaClient;

// The periodic sync that embeds the visits made since the last embedding run, in the
// browsers the window shows. Its timer lives in the window's state (backgroundSyncTimer).
// A tick that finds the previous one still running returns at once.
class BackgroundSync : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRowsPerProfile = 1000;
    static constexpr int kPauseMs = 100;

    BackgroundSync(MainWindowModel& model, OllamaClient& client, EmbeddingStore& store, QObject* parent = nullptr);
    ~BackgroundSync() override;

    void startBackgroundSync();
    void stopBackgroundSync();
    void toggleBackgroundSync();
    void setBackgroundSyncInterval(double seconds);

    // One tick (the timer's, or a test's).
    void performBackgroundSync();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // A tick that got past its guard has ended.
    void tickFinished();

private:
    void checkForNewHistoryEntries();
    void generateEmbeddingsForNewEntries(std::function<void()> done);
    QList<AdvancedBrowsingEntry> collectNewEntries(Timestamp after) const;
    void embedNext(qsizetype index, std::function<void()> done);
    void finishTick();

    MainWindowModel& m_model;
    OllamaClient& m_client;
    EmbeddingStore& m_store;
    bool m_running = false;
    Timestamp m_tickStart;
    Timestamp m_readTime;
    QList<AdvancedBrowsingEntry> m_entries;
};

} // namespace quorvi
