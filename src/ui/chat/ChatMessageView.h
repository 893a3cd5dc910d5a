#pragma once

#include <QWidget>

#include "core/models/Chat.h"

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvi::ui {

class ChatTextView;

// One message of the conversation: the user's question at the right in a dark bubble, or
// the assistant's answer at the left in a light one, with its context excerpts behind a
// "Show Context" toggle. Every text is shown whole: a token wider than its bubble, such as
// a long address, wraps anywhere. Answers are shown as escaped text with inline Markdown;
// only http and https links open, through the desktop. A long answer is shown as plain text in
// a scrolling box of bounded height instead: its text is prepared on the pool and laid out
// only where it is in sight, so no answer stalls the window.
class ChatMessageView : public QWidget {
    Q_OBJECT
public:
    explicit ChatMessageView(const ChatMessage& message, QWidget* parent = nullptr);

    const ChatMessage& message() const { return m_message; }
    ChatTextView* bubbleText() const { return m_bubble; }           // nullptr for a long answer
    QPlainTextEdit* longAnswerView() const { return m_longAnswer; } // nullptr unless a long answer
    // Whether the answer's text is in place (a long answer's arrives from the pool).
    bool isAnswerShown() const { return m_answerShown; }
    QPushButton* contextButton() const { return m_contextButton; } // nullptr without context
    // The context excerpts listed at the moment (empty while hidden).
    QStringList shownContext() const;

    // Opens a link of the answer when it is an http or https address.
    static void openLink(const QString& link);

private:
    void buildAssistant();
    void buildUser();
    QWidget* makeLongAnswer();
    void toggleContext();

    ChatMessage m_message;
    bool m_showContext = false;
    ChatTextView* m_bubble = nullptr;
    QPlainTextEdit* m_longAnswer = nullptr;
    bool m_answerShown = true;
    QPushButton* m_contextButton = nullptr;
    QWidget* m_contextList = nullptr;
};

} // namespace quorvi::ui
