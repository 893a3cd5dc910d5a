#include "core/state/HistoryState.h"

#include "core/platform/Clock.h"

namespace quorvi {

HistoryState::HistoryState(QObject* parent)
    : QObject(parent)
    , m_lastRefreshTime(platform::Clock::current())
{
}

} // namespace quorvi
