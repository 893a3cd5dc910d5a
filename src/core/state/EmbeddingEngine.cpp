#include "core/state/EmbeddingEngine.h"

#include <QPointer>

#include "core/ai/AiState.h"
#include "core/ai/BackgroundSync.h"
#include "core/ai/CoverageCheck.h"
#include "core/ai/EmbeddingRequests.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/SimilaritySearch.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Clock.h"
#include "core/state/HistoryState.h"

namespace quorvi {

EmbeddingEngine::EmbeddingEngine(AiState& state, const HistoryState& history,
                                 std::optional<SupportedBrowser> onboardingBrowser, platform::UserDefaults& defaults,
                                 const BrowserDetector& detector, const QUrl& ollamaBaseUrl)
    : m_state(state)
    , m_context(std::make_unique<QObject>())
{
    m_client = new OllamaClient(ollamaBaseUrl, state.embeddingModel(), m_context.get());
    m_store = std::make_unique<EmbeddingStore>(defaults);
    m_coverage = new CoverageCheck(state, *m_store, defaults, detector, m_context.get());
    // The sync embeds the summarised browsers that are selected, in the summaries' order. A
    // window opened after an onboarding over a history that was empty then has none selected
    // until a refresh finds rows; its sync reads the browser chosen at the onboarding, so that
    // the visits made meanwhile are embedded.
    auto browsers = [&history, onboardingBrowser] {
        QList<SupportedBrowser> selected;
        for (const BrowserHistoryData& data : history.allBrowserData()) {
            if (history.selectedBrowserProfiles().contains(displayName(data.browser)))
                selected.append(data.browser);
        }
        if (selected.isEmpty() && onboardingBrowser)
            selected.append(*onboardingBrowser);
        return selected;
    };
    m_sync = new BackgroundSync(state, *m_client, *m_store, defaults, detector, browsers, m_context.get());
}

EmbeddingEngine::~EmbeddingEngine()
{
    // The parts (and every callback they wait for) go before the store they use.
    m_context.reset();
}

void EmbeddingEngine::checkForOnboardingEmbeddings()
{
    m_coverage->checkForOnboardingEmbeddings();
}

void EmbeddingEngine::startBackgroundSync()
{
    m_sync->startBackgroundSync();
}

void EmbeddingEngine::stopBackgroundSync()
{
    m_sync->stopBackgroundSync();
}

void EmbeddingEngine::toggleBackgroundSync()
{
    m_sync->toggleBackgroundSync();
}

void EmbeddingEngine::setBackgroundSyncInterval(double seconds)
{
    m_sync->setBackgroundSyncInterval(seconds);
}

void EmbeddingEngine::checkOllamaAvailability()
{
    m_client->getTags(m_context.get(), [this](const OllamaReply& reply) {
        AiState& state = m_state;
        if (reply.error) {
            state.setOllamaAvailable(false);
            state.setHasEmbeddings(false);
        } else if (reply.status == 200) {
            state.setOllamaAvailable(true);
            checkEmbeddingModel();
        } else {
            state.setOllamaAvailable(false);
        }
    });
}

void EmbeddingEngine::probeOllamaAvailability()
{
    m_client->getTags(m_context.get(), [this](const OllamaReply& reply) {
        m_state.setOllamaAvailable(!reply.error && reply.status == 200);
    });
}

void EmbeddingEngine::checkEmbeddingModel()
{
    if (!m_state.ollamaAvailable())
        return;
    m_client->getTags(m_context.get(), [this](const OllamaReply& reply) {
        if (reply.error)
            return;
        const std::optional<QStringList> names = OllamaClient::modelNames(reply.body);
        if (!names)
            return;
        const AiState& state = m_state;
        if (OllamaClient::hasRequiredModels(*names, state.embeddingModel(), state.chatModel()))
            checkExistingEmbeddings();
    });
}

void EmbeddingEngine::checkExistingEmbeddings()
{
    m_coverage->checkExistingEmbeddings();
}

void EmbeddingEngine::searchSimilarContent(const QString& question, QObject* context,
                                           std::function<void(const QList<EmbeddingData>&)> done,
                                           std::function<void()> failed)
{
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    auto deliver = [guard, hadContext, done](const QList<EmbeddingData>& results) {
        if (!hadContext || guard)
            done(results);
    };
    auto fail = [guard, hadContext, done, failed] {
        if (hadContext && !guard)
            return;
        if (failed)
            failed();
        else
            done({});
    };
    const AiState& state = m_state;
    if (!state.hasEmbeddings() || !state.ollamaAvailable()) {
        // Answered on a later turn, like a search that goes to the server.
        GuiRelay(m_context.get()).post([deliver] { deliver({}); });
        return;
    }
    m_store->preload();
    generateQueryEmbedding(
        *m_client, question, m_context.get(),
        [this, question, deliver, fail](const std::optional<OllamaError>& error, const QList<double>& vector) {
            if (error) {
                deliver({});
                return;
            }
            // Read after the vector arrived: elements stored meanwhile count. A
            // decode still running (started at window show) is waited for. The scoring runs
            // on the store's threads over a copy, which shares the elements, so the window
            // goes on meanwhile.
            m_store->whenLoaded(m_context.get(), [this, question, deliver, fail, vector] {
                platform::runThenCallback(
                    m_context.get(),
                    [elements = m_store->elements(), vector, question, now = platform::Clock::current()] {
                        return SimilaritySearch::search(elements, vector, question, now);
                    },
                    [deliver](QList<EmbeddingData> results) { deliver(results); }, [fail] { fail(); },
                    EmbeddingThreads::pool());
            });
        });
}

void EmbeddingEngine::generateEmbeddingForText(const QString& text, Timestamp timestamp, const QString& entryId,
                                               QObject* context,
                                               std::function<void(const std::optional<OllamaError>&)> done)
{
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    quorvi::generateEmbeddingForText(*m_client, *m_store, text, timestamp, entryId, m_context.get(),
                                     [guard, hadContext, done](const std::optional<OllamaError>& error) {
                                         if (!hadContext || guard)
                                             done(error);
                                     });
}

} // namespace quorvi
