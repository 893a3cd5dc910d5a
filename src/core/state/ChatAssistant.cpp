#include "core/state/ChatAssistant.h"

#include "core/models/HistoryEntry.h"
#include "core/platform/Clock.h"
#include "core/state/MainWindowModel.h"

namespace quorvi {

ChatAssistant::ChatAssistant(MainWindowModel& model)
    : m_model(model)
{
}

ChatAssistant::~ChatAssistant() = default;

void ChatAssistant::loadRecentChats()
{
    const Timestamp now = platform::Clock::current();
    m_model.state().setRecentChats({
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
    m_model.state().setRecentChats({});
}

} // namespace quorvi
