#pragma once

#include <QWidget>

class QStackedLayout;

namespace quorvi {
class AiState;
class ChatAssistant;
class ChatState;
class HistoryState;
} // namespace quorvi

namespace quorvi::ui {

class ChatConversationView;
class ChatInputArea;
class ChatWelcomeView;

// The Chat section's main area: the welcome view while the conversation is empty, the
// conversation otherwise, and the input area below.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    ChatScreen(ChatState& state, const AiState& ai, const HistoryState& history, ChatAssistant& chat,
               QWidget* parent = nullptr);

    ChatWelcomeView* welcomeView() const { return m_welcome; }
    ChatConversationView* conversationView() const { return m_conversation; }
    ChatInputArea* inputArea() const { return m_input; }
    bool showsWelcome() const;

private:
    void showCurrent();

    const ChatState& m_state;
    QStackedLayout* m_pages = nullptr;
    ChatWelcomeView* m_welcome = nullptr;
    ChatConversationView* m_conversation = nullptr;
    ChatInputArea* m_input = nullptr;
};

} // namespace quorvi::ui
