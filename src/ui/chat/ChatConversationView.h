#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvi {
class ChatAssistant;
class ChatState;
} // namespace quorvi

namespace quorvi::ui {

class ChatMessageView;

// The conversation: a header with the message count, "New Chat" and the clear button, and
// the scrolling list of messages with the waiting row below the last one.
class ChatConversationView : public QWidget {
    Q_OBJECT
public:
    ChatConversationView(const ChatState& state, ChatAssistant& chat, QWidget* parent = nullptr);

    QLabel* countLabel() const { return m_count; }
    QPushButton* newChatButton() const { return m_newChat; }
    QPushButton* clearButton() const { return m_clear; }
    QWidget* waitingRow() const { return m_waiting; }
    // The message rows, top to bottom.
    QList<ChatMessageView*> messageViews() const;

private:
    void syncMessages();
    void scrollToLast();

    const ChatState& m_state;
    ChatAssistant& m_chat;
    QLabel* m_count = nullptr;
    QPushButton* m_newChat = nullptr;
    QPushButton* m_clear = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_waiting = nullptr;
    QHash<QUuid, ChatMessageView*> m_views; // kept by message, so each keeps its own state
    qsizetype m_shownCount = 0;
};

} // namespace quorvi::ui
