#pragma once

#include <QWidget>

class QStackedLayout;

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui {

class ChatConversationView;
class ChatInputArea;
class ChatWelcomeView;

// The Chat section's main area: the welcome view while the conversation is empty, the
// conversation otherwise, and the input area below.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatScreen(MainWindowModel& model, QWidget* parent = nullptr);

    ChatWelcomeView* welcomeView() const { return m_welcome; }
    ChatConversationView* conversationView() const { return m_conversation; }
    ChatInputArea* inputArea() const { return m_input; }
    bool showsWelcome() const;

private:
    void showCurrent();

    MainWindowModel& m_model;
    QStackedLayout* m_pages = nullptr;
    ChatWelcomeView* m_welcome = nullptr;
    ChatConversationView* m_conversation = nullptr;
    ChatInputArea* m_input = nullptr;
};

} // namespace quorvi::ui
