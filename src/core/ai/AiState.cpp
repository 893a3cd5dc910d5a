#include "core/ai/AiState.h"

namespace quorvi {

AiState::AiState(QObject* parent)
    : QObject(parent)
{
}

} // namespace quorvi
