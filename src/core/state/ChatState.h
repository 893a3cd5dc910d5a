#pragma once

#include <QList>
#include <QObject>

#include "core/models/Chat.h"
#include "core/models/StateFields.h"

namespace quorvi {

// The chat's part of the main window: the recent-chat list, the conversation, the input and
// whether an answer is awaited.
// Lives on the GUI thread; every change is announced through changed().
class ChatState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        recentChats,
        chatInput,
        chatMessages,
        isWaitingForResponse,
    };
    Q_ENUM(Field)

    explicit ChatState(QObject* parent = nullptr);

Q_SIGNALS:
    void changed(quorvi::ChatState::Field field);

private:
    QUORVI_STATE_FIELD_ALWAYS(QList<RecentChatItem>, recentChats, RecentChats)
    QUORVI_STATE_FIELD(QString, chatInput, ChatInput)
    QUORVI_STATE_FIELD_ALWAYS(QList<ChatMessage>, chatMessages, ChatMessages)
    QUORVI_STATE_FIELD(bool, isWaitingForResponse, IsWaitingForResponse, false)
};

} // namespace quorvi
