#include "core/onboarding/EmbeddingRun.h"

#include <QTimer>
#include <cmath>
#include <utility>

#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/platform/Clock.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/UserDefaultsKeys.h"

namespace quorvi {

EmbeddingRun::EmbeddingRun(std::optional<SupportedBrowser> selectedBrowser,
                           std::optional<QList<AdvancedBrowsingEntry>> entries, qint64 totalCount, bool autoStart,
                           QUrl ollamaBaseUrl, platform::UserDefaults& defaults, platform::Delays delays,
                           QObject* parent)
    : QObject(parent)
    , m_selectedBrowser(selectedBrowser)
    , m_hasEntries(entries.has_value())
    , m_totalCount(entries ? entries->size() : totalCount)
    , m_autoStart(autoStart)
    , m_defaults(defaults)
    , m_delays(delays)
{
    // After the model names: the client names its model in every request.
    m_client = new OllamaClient(std::move(ollamaBaseUrl), m_ollamaModel, this);
    if (entries)
        m_historyData = std::move(*entries);
}

EmbeddingRun::~EmbeddingRun() = default;

int EmbeddingRun::batchCount(qsizetype entries)
{
    return std::max(int(std::ceil(double(entries) / double(kBatchSize))), 1);
}

void EmbeddingRun::appear()
{
    m_totalBatches = batchCount(m_historyData.size());
    Q_EMIT changed();
    if (m_autoStart)
        QTimer::singleShot(m_delays.embeddingAutoStart, this, [this] { startEmbeddingGeneration(); });
}

void EmbeddingRun::setEntries(QList<AdvancedBrowsingEntry> entries)
{
    m_historyData = std::move(entries);
    m_hasEntries = true;
    m_totalCount = m_historyData.size();
    m_totalBatches = batchCount(m_historyData.size());
    Q_EMIT changed();
    if (m_startWhenReady) {
        m_startWhenReady = false;
        startEmbeddingGeneration();
    }
}

void EmbeddingRun::retry()
{
    m_errorMessage.reset();
    Q_EMIT changed();
    startEmbeddingGeneration();
}

void EmbeddingRun::startEmbeddingGeneration()
{
    if (m_isGeneratingEmbeddings || m_isVerifyingSetup || m_embeddingComplete)
        return;
    if (!m_hasEntries) {
        m_startWhenReady = true;
        return;
    }
    ++m_runId;
    m_isGeneratingEmbeddings = true;
    m_errorMessage.reset();
    m_processedEntries = 0;
    m_currentBatch = 0;
    m_embeddingProgress = 0;
    m_records.clear();
    Q_EMIT changed();
    // With no entries the single empty batch only pauses before the save.
    runBatch(0);
}

void EmbeddingRun::runBatch(int batch)
{
    const qsizetype n = m_historyData.size();
    if (batch >= batchCount(n)) {
        StoredEmbeddings records = std::exchange(m_records, {});
        const int runId = m_runId;
        saveEmbeddings(std::move(records), [this, runId](const QString& error) {
            if (runId != m_runId)
                return;
            if (!error.isEmpty()) {
                fail(error);
                return;
            }
            m_isGeneratingEmbeddings = false;
            m_isVerifyingSetup = true;
            Q_EMIT changed();
            performFinalVerification();
        });
        return;
    }
    m_currentBatch = batch + 1;
    Q_EMIT changed();
    requestEntry(batch, qsizetype(batch) * kBatchSize);
}

void EmbeddingRun::requestEntry(int batch, qsizetype index)
{
    const qsizetype n = m_historyData.size();
    const qsizetype end = std::min(n, qsizetype(batch) * kBatchSize + kBatchSize);
    if (index >= end) {
        const int runId = m_runId;
        QTimer::singleShot(m_delays.embeddingBatchPause, this, [this, runId, batch] {
            if (runId == m_runId)
                runBatch(batch + 1);
        });
        return;
    }
    const AdvancedBrowsingEntry& entry = m_historyData.at(index);
    QString document = EmbeddingDocument::createEnhancedEmbeddingText(entry);
    const int runId = m_runId;
    m_client->embed(document, this, [this, runId, batch, index, document](const OllamaClient::EmbeddingResult& result) {
        if (runId != m_runId)
            return;
        if (result.error) {
            fail(describe(*result.error));
            return;
        }
        if (!result.vector) {
            fail(QStringLiteral("The model server's reply holds no embedding."));
            return;
        }
        const AdvancedBrowsingEntry& entry = m_historyData.at(index);
        m_records.append(entry.idText(), result.vector->constData(), result.vector->size(),
                         QByteArrayView(document.toUtf8()), entry.visitTime);
        ++m_processedEntries;
        m_embeddingProgress = double(m_processedEntries) / double(m_historyData.size());
        Q_EMIT changed();
        requestEntry(batch, index + 1);
    });
}

void EmbeddingRun::fail(const QString& description)
{
    m_records = {};
    m_isGeneratingEmbeddings = false;
    m_errorMessage = kFailurePrefix + description;
    Q_EMIT changed();
}

void EmbeddingRun::saveEmbeddings(StoredEmbeddings records, std::function<void(const QString&)> done)
{
    if (!m_store)
        m_store = std::make_unique<EmbeddingStore>(m_defaults);
    // A run that embedded nothing stores its empty list, and with it the status values that
    // let the chat and the background sync start, only where no list is stored yet. Stored
    // embeddings are never replaced by it; the store and the status values then stay as they
    // were.
    if (records.isEmpty() && !mayStoreEmptyList()) {
        done({});
        return;
    }
    // The status values follow only once the records are durably on disk, so they never
    // describe a store that is not there.
    const qsizetype count = records.size();
    m_store->replaceAll(std::move(records), this, [this, count, done = std::move(done)](const QString& error) {
        if (!error.isEmpty()) {
            done(error);
            return;
        }
        m_defaults.setBool(platform::DefaultsKey::embeddingsExist, true);
        m_defaults.setDate(platform::DefaultsKey::lastEmbeddingSync, platform::Clock::current());
        m_defaults.setInteger(platform::DefaultsKey::lastSyncHistoryCount, count);
        done(m_defaults.sync() ? QString() : QStringLiteral("The settings file could not be written."));
    });
}

bool EmbeddingRun::mayStoreEmptyList()
{
    if (m_store->count() > 0)
        return false;
    if (!m_defaults.contains(EmbeddingStore::kKey))
        return true;
    // Nothing countable: an empty list, or a value that is no list at all.
    const std::optional<QByteArray> stored = m_defaults.dataValue(EmbeddingStore::kKey);
    return stored && EmbeddingJson::count(*stored) == qsizetype(0);
}

void EmbeddingRun::performFinalVerification()
{
    m_verificationMessage = QStringLiteral("Checking Ollama connection...");
    Q_EMIT changed();
    m_client->getTags(this, [this](const OllamaReply& reply) {
        m_ollamaAvailable = !reply.error && reply.status == 200;
        Q_EMIT changed();
        if (!m_ollamaAvailable) {
            finish();
            return;
        }
        m_verificationMessage = QStringLiteral("Verifying AI models...");
        Q_EMIT changed();
        checkRequiredModels();
    });
}

void EmbeddingRun::checkRequiredModels()
{
    m_client->getTags(this, [this](const OllamaReply& reply) {
        if (!reply.error && reply.status == 200)
            if (const auto names = OllamaClient::modelNames(reply.body))
                m_modelsInstalled = OllamaClient::hasRequiredModels(*names, m_embeddingModel, m_chatModel);
        finish();
    });
}

void EmbeddingRun::finish()
{
    m_verificationMessage = QStringLiteral("Setup complete!");
    m_isVerifyingSetup = false;
    m_embeddingComplete = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    QTimer::singleShot(m_delays.embeddingHandOver, this, [this] {
        // The main window that follows takes over the saved elements rather than read them back.
        if (m_store)
            m_store->handOver();
        Q_EMIT completed(true);
    });
}

} // namespace quorvi
