#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai/ModelNames.h"
#include "core/ai/OllamaClient.h"
#include "core/ai/StoredEmbeddings.h"
#include "core/models/Browser.h"
#include "core/models/EmbeddingData.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/Delays.h"

namespace quorvi {

class EmbeddingStore;
namespace platform {
class UserDefaults;
}

// The onboarding's embedding run: embeds every prepared entry's document through the local
// model server in batches of 50, one request at a time, then stores all records in one write
// with the three status values, checks the server and its models and reports success. A
// failed request and records that cannot be stored end the run with a message and leave the
// store as it was; the run can be started again. A run over no entries sends no request and
// completes; it stores its empty list with the status values only where no list is stored
// yet, so stored embeddings are never replaced by it.
//
// The entries may arrive after the run was created (when more history is read for the chosen
// size); a start asked for before then waits for them. State lives on the GUI thread; replies
// and timers end with the object.
class EmbeddingRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 50;
    static inline const QString kFailurePrefix = QStringLiteral("Failed to generate embeddings: ");

    // entries: the entries to embed, or none while they are still being read.
    EmbeddingRun(std::optional<SupportedBrowser> selectedBrowser, std::optional<QList<AdvancedBrowsingEntry>> entries,
                 qint64 totalCount, bool autoStart, QUrl ollamaBaseUrl, platform::UserDefaults& defaults,
                 platform::Delays delays = platform::Delays::current(), QObject* parent = nullptr);
    ~EmbeddingRun() override;

    // max(ceil(n / 50), 1).
    static int batchCount(qsizetype entries);

    std::optional<SupportedBrowser> selectedBrowser() const { return m_selectedBrowser; }
    const QList<AdvancedBrowsingEntry>& historyData() const { return m_historyData; }
    bool hasEntries() const { return m_hasEntries; }
    // A start was asked for before the entries arrived; it goes ahead once they do.
    bool isWaitingForEntries() const { return m_startWhenReady; }
    // The count the page shows: the number of entries to prepare once they are known.
    qint64 totalCount() const { return m_totalCount; }
    bool autoStart() const { return m_autoStart; }

    bool isGeneratingEmbeddings() const { return m_isGeneratingEmbeddings; }
    double embeddingProgress() const { return m_embeddingProgress; }
    qint64 processedEntries() const { return m_processedEntries; }
    int currentBatch() const { return m_currentBatch; }
    int totalBatches() const { return m_totalBatches; }
    bool embeddingComplete() const { return m_embeddingComplete; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isVerifyingSetup() const { return m_isVerifyingSetup; }
    const QString& verificationMessage() const { return m_verificationMessage; }
    bool ollamaAvailable() const { return m_ollamaAvailable; }
    // What the model check found (none before it ran or when it could not read the list).
    std::optional<bool> modelsInstalled() const { return m_modelsInstalled; }

    // The page came on screen: sets the batch count and, in auto mode, schedules the start.
    void appear();
    // Starts a run (the auto start, the ready view's button, "Try Again").
    void startEmbeddingGeneration();
    // "Try Again": clears the message, then starts.
    void retry();
    // The entries to embed, once they are read; a start that waited for them goes ahead.
    void setEntries(QList<AdvancedBrowsingEntry> entries);

Q_SIGNALS:
    void changed();
    // Success, once, 1 s after the completion step; never sent for a failed run. The store
    // is handed over first (EmbeddingStore::handOver()), so the next store made takes over
    // the saved elements.
    void completed(bool success);

private:
    void runBatch(int batch);
    void requestEntry(int batch, qsizetype index);
    void fail(const QString& description);
    // Stores the records, then the status values; `done` gets an empty text on success and
    // the reason otherwise.
    void saveEmbeddings(StoredEmbeddings records, std::function<void(const QString& error)> done);
    // Whether an empty list may be stored: no list is stored yet, or the stored one is empty.
    // Stored elements, and a stored value that cannot be read as a list, stay.
    bool mayStoreEmptyList();
    void performFinalVerification();
    void checkRequiredModels();
    void finish();

    std::optional<SupportedBrowser> m_selectedBrowser;
    QList<AdvancedBrowsingEntry> m_historyData;
    bool m_hasEntries = false;
    qint64 m_totalCount = 0;
    bool m_autoStart = true;
    platform::UserDefaults& m_defaults;
    platform::Delays m_delays;
    OllamaClient* m_client = nullptr;
    std::unique_ptr<EmbeddingStore> m_store;

    bool m_isGeneratingEmbeddings = false;
    double m_embeddingProgress = 0;
    qint64 m_processedEntries = 0;
    int m_currentBatch = 0;
    int m_totalBatches = 0;
    bool m_embeddingComplete = false;
    std::optional<QString> m_errorMessage;
    bool m_isVerifyingSetup = false;
    QString m_verificationMessage = QStringLiteral("Checking AI models...");
    bool m_ollamaAvailable = false;
    std::optional<bool> m_modelsInstalled;
    const QString m_ollamaModel = ModelNames::kEmbedding;
    const QString m_embeddingModel = ModelNames::kEmbedding;
    const QString m_chatModel = ModelNames::kChat;

    bool m_startWhenReady = false;
    int m_runId = 0; // tells the replies of an abandoned run apart
    // The current run's records, kept as the store keeps them (the vectors side by side in a
    // few large blocks), so that the store takes them over as they are.
    StoredEmbeddings m_records;
};

} // namespace quorvi
