#include "core/chat/RecentChats.h"

#include <QTextBoundaryFinder>

#include "core/models/HistoryEntry.h"
#include "core/platform/DateTexts.h"

namespace quorvi::RecentChats {

QList<RecentChatItem> samples(Timestamp now)
{
    return {
        RecentChatItem{newUuid(), QStringLiteral("Top websites this week"),
                       QStringLiteral("Analyzed your most visited sites"), now.addSeconds(-3600)},
        RecentChatItem{newUuid(), QStringLiteral("Browser comparison"),
                       QStringLiteral("Chrome vs Safari usage patterns"), now.addSeconds(-7200)},
        RecentChatItem{newUuid(), QStringLiteral("Browsing patterns"),
                       QStringLiteral("Daily browsing activity insights"), now.addSeconds(-86400)},
    };
}

QString preview(const QString& content)
{
    constexpr int kLength = 50;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, content);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == kLength) {
            const qsizetype end = graphemes.position();
            return end < content.size() ? content.left(end) + QStringLiteral("...") : content;
        }
    }
    return content;
}

RecentChatItem itemFor(const QList<ChatMessage>& conversation, Timestamp now)
{
    const QString last = conversation.isEmpty() ? QString() : conversation.last().content;
    return RecentChatItem{newUuid(), QStringLiteral("Chat ") + DateTexts::abbreviatedDateTime(now), preview(last), now};
}

QList<RecentChatItem> filed(QList<RecentChatItem> list, const QList<ChatMessage>& conversation, Timestamp now)
{
    if (conversation.isEmpty())
        return list;
    list.prepend(itemFor(conversation, now));
    while (list.size() > kCapacity)
        list.removeLast();
    return list;
}

} // namespace quorvi::RecentChats
