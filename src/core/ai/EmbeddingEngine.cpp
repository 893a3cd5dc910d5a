#include "core/ai/EmbeddingEngine.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

EmbeddingEngine::EmbeddingEngine(MainWindowModel& model)
    : m_model(model)
{
}

EmbeddingEngine::~EmbeddingEngine() = default;

void EmbeddingEngine::checkForOnboardingEmbeddings() {}
void EmbeddingEngine::startBackgroundSync() {}
void EmbeddingEngine::stopBackgroundSync() {}
void EmbeddingEngine::toggleBackgroundSync() {}
void EmbeddingEngine::setBackgroundSyncInterval(double) {}
void EmbeddingEngine::checkOllamaAvailability() {}
void EmbeddingEngine::probeOllamaAvailability() {}

} // namespace quorvi
