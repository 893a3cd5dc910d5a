#pragma once

#include <QList>
#include <QString>

#include "core/models/Chat.h"

namespace quorvi {

// The in-memory list of recent chats, newest first: its sample items and the filing of a
// conversation into it.
namespace RecentChats {

constexpr qsizetype kCapacity = 10;

// The three fixed sample items, dated relative to now.
QList<RecentChatItem> samples(Timestamp now);
// The first 50 characters (as a reader counts them) of a text, with "..." when it is longer.
QString preview(const QString& content);
// The item for a conversation filed now: titled with the date and time, previewing its last message.
RecentChatItem itemFor(const QList<ChatMessage>& conversation, Timestamp now);
// The list with the conversation filed at its top, at most kCapacity items; unchanged for an
// empty conversation.
QList<RecentChatItem> filed(QList<RecentChatItem> list, const QList<ChatMessage>& conversation, Timestamp now);

} // namespace RecentChats

} // namespace quorvi
