#include "core/state/ChatAssistant.h"

#include "core/models/HistoryEntry.h"
#include "core/platform/Clock.h"
#include "core/state/ChatState.h"

namespace quorvi {

ChatAssistant::ChatAssistant(ChatState& state)
    : m_state(state)
{
}

ChatAssistant::~ChatAssistant() = default;

void ChatAssistant::loadRecentChats()
{
    const Timestamp now = platform::Clock::current();
    m_state.setRecentChats({
        RecentChatItem{newUuid(), QStringLiteral("Top websites this week"),
                       QStringLiteral("Analyzed your most visited sites"), now.addSeconds(-3600)},
        RecentChatItem{newUuid(), QStringLiteral("Browser comparison"),
                       QStringLiteral("Chrome vs Safari usage patterns"), now.addSeconds(-7200)},
        RecentChatItem{newUuid(), QStringLiteral("Browsing patterns"),
                       QStringLiteral("Daily browsing activity insights"), now.addSeconds(-86400)},
    });
}

void ChatAssistant::clearRecentChats()
{
    m_state.setRecentChats({});
}

} // namespace quorvi
