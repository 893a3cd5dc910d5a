#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai/OllamaClient.h"
#include "core/models/Browser.h"
#include "core/models/EmbeddingData.h"

namespace quorvi {

class AiState;
class BackgroundSync;
class BrowserDetector;
class CoverageCheck;
class EmbeddingStore;
class HistoryState;
namespace platform {
class UserDefaults;
}

// The local AI engine's operations on the main window: the model server test, the restore
// and coverage check of the embedding state, the background sync and the similarity search.
// It writes the AI state; of the history it reads only the browsers the background sync
// embeds (those summarised and selected, else the onboarding's browser). It is used on the
// GUI thread; replies and what is read or scored off it arrive asynchronously.
class EmbeddingEngine {
public:
    // onboardingBrowser: the browser chosen at the onboarding this window follows, if any.
    EmbeddingEngine(AiState& state, const HistoryState& history, std::optional<SupportedBrowser> onboardingBrowser,
                    platform::UserDefaults& defaults, const BrowserDetector& detector, const QUrl& ollamaBaseUrl);
    ~EmbeddingEngine();

    // Restores the embedding state from the user defaults.
    void checkForOnboardingEmbeddings();
    void startBackgroundSync();
    void stopBackgroundSync();
    void toggleBackgroundSync();
    void setBackgroundSyncInterval(double seconds);
    // The Settings test of the model server: availability, models, coverage.
    void checkOllamaAvailability();
    // The start-up availability probe: sets only ollamaAvailable.
    void probeOllamaAvailability();
    // The model check that follows a successful test (nothing while the server is not
    // available); with both models installed it starts the coverage check.
    void checkEmbeddingModel();
    // Starts the coverage check; a check that is still running makes this do nothing.
    void checkExistingEmbeddings();

    // The ten stored entries most like the question, best first; empty without embeddings,
    // without a tested server or when the question cannot be embedded. `done` runs later on
    // the GUI thread, not at all once `context` is gone. When the scoring itself fails (out of
    // memory, say), `failed` runs instead, in the same way; without it, `done` gets an empty list.
    void searchSimilarContent(const QString& question, QObject* context,
                              std::function<void(const QList<EmbeddingData>&)> done,
                              std::function<void()> failed = {});
    // Embeds a history entry's document and stores it (see EmbeddingRequests.h).
    void generateEmbeddingForText(const QString& text, Timestamp timestamp, const QString& entryId, QObject* context,
                                  std::function<void(const std::optional<OllamaError>&)> done);

    OllamaClient& client() { return *m_client; }
    EmbeddingStore& store() { return *m_store; }
    BackgroundSync& backgroundSync() { return *m_sync; }
    CoverageCheck& coverageCheck() { return *m_coverage; }

private:
    AiState& m_state;
    std::unique_ptr<QObject> m_context; // parent of the parts below; guards their callbacks
    OllamaClient* m_client = nullptr;
    std::unique_ptr<EmbeddingStore> m_store;
    CoverageCheck* m_coverage = nullptr;
    BackgroundSync* m_sync = nullptr;
};

} // namespace quorvi
