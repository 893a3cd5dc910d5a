#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "core/ai/ModelNames.h"
#include "core/models/HistoryEntry.h"
#include "core/models/StateFields.h"

namespace quorvi {

// What the local AI engine knows and shows: the model server's availability, the embedding
// coverage and the background sync. The engine writes it; the main window holds one.
// Lives on the GUI thread; every change is announced through changed().
class AiState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        hasEmbeddings,
        ollamaAvailable,
        lastEmbeddingSync,
        totalHistoryCount,
        embeddedHistoryCount,
        newHistoryCount,
        allBrowserHistoryEntries,
        embeddingCompletionRate,
        backgroundSyncTimer,
        isBackgroundSyncEnabled,
        lastBackgroundCheck,
        backgroundSyncInterval,
        newEntriesSinceLastSync,
        settingsWriteFailure,
    };
    Q_ENUM(Field)

    explicit AiState(QObject* parent = nullptr);

    // Never written.
    QString embeddingModel() const { return ModelNames::kEmbedding; }
    QString chatModel() const { return ModelNames::kChat; }

Q_SIGNALS:
    void changed(quorvi::AiState::Field field);

private:
    QUORVI_STATE_FIELD(bool, hasEmbeddings, HasEmbeddings, false)
    QUORVI_STATE_FIELD(bool, ollamaAvailable, OllamaAvailable, false)
    QUORVI_STATE_FIELD(std::optional<Timestamp>, lastEmbeddingSync, LastEmbeddingSync)
    QUORVI_STATE_FIELD(qint64, totalHistoryCount, TotalHistoryCount, 0)
    QUORVI_STATE_FIELD(qint64, embeddedHistoryCount, EmbeddedHistoryCount, 0)
    QUORVI_STATE_FIELD(qint64, newHistoryCount, NewHistoryCount, 0)
    QUORVI_STATE_FIELD(QList<AdvancedBrowsingEntry>, allBrowserHistoryEntries, AllBrowserHistoryEntries)
    QUORVI_STATE_FIELD(double, embeddingCompletionRate, EmbeddingCompletionRate, 0.0)
    QUORVI_STATE_FIELD(QPointer<QTimer>, backgroundSyncTimer, BackgroundSyncTimer)
    QUORVI_STATE_FIELD(bool, isBackgroundSyncEnabled, IsBackgroundSyncEnabled, true)
    QUORVI_STATE_FIELD(std::optional<Timestamp>, lastBackgroundCheck, LastBackgroundCheck)
    QUORVI_STATE_FIELD(double, backgroundSyncInterval, BackgroundSyncInterval, 300.0)
    QUORVI_STATE_FIELD(qint64, newEntriesSinceLastSync, NewEntriesSinceLastSync, 0)
    // Why the last change of the background sync's switch or interval could not be written
    // (the Settings section shows it); none once a change is written. The value stays in
    // effect and pending, and is written with the next write of the settings.
    QUORVI_STATE_FIELD(std::optional<QString>, settingsWriteFailure, SettingsWriteFailure)
};

} // namespace quorvi
