#include "core/ai/EmbeddingEngine.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

EmbeddingEngine::EmbeddingEngine(MainWindowModel& model)
    : m_model(model)
{
}

EmbeddingEngine::~EmbeddingEngine() = default;

} // namespace quorvi
