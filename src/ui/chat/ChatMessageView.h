#pragma once

#include <QWidget>

#include "core/models/Chat.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvi::ui {

// One message of the conversation: the user's question at the right in a dark bubble, or
// the assistant's answer at the left in a light one, with its context excerpts behind a
// "Show Context" toggle. Answers are shown as escaped text with inline Markdown; only
// http and https links open, through the desktop.
class ChatMessageView : public QWidget {
    Q_OBJECT
public:
    explicit ChatMessageView(const ChatMessage& message, QWidget* parent = nullptr);

    const ChatMessage& message() const { return m_message; }
    QLabel* bubbleLabel() const { return m_bubble; }
    QPushButton* contextButton() const { return m_contextButton; } // nullptr without context
    // The context excerpts listed at the moment (empty while hidden).
    QStringList shownContext() const;

    // Opens a link of the answer when it is an http or https address.
    static void openLink(const QString& link);

private:
    void buildAssistant();
    void buildUser();
    void toggleContext();

    ChatMessage m_message;
    bool m_showContext = false;
    QLabel* m_bubble = nullptr;
    QPushButton* m_contextButton = nullptr;
    QWidget* m_contextList = nullptr;
};

} // namespace quorvi::ui
