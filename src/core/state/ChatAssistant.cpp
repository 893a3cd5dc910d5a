#include "core/state/ChatAssistant.h"

#include "core/state/MainWindowModel.h"

namespace quorvi {

ChatAssistant::ChatAssistant(MainWindowModel& model)
    : m_model(model)
{
}

ChatAssistant::~ChatAssistant() = default;

} // namespace quorvi
