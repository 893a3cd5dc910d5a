#include "core/state/ChatState.h"

namespace quorvi {

ChatState::ChatState(QObject* parent)
    : QObject(parent)
{
}

} // namespace quorvi
