#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace quorvi {
class AiState;
class ChatAssistant;
class ChatState;
} // namespace quorvi

namespace quorvi::ui {

// The question field and the send button, shown only while stored embeddings exist. The
// field is bound to the chat input and grows up to three lines; the button sends.
class ChatInputArea : public QWidget {
    Q_OBJECT
public:
    ChatInputArea(ChatState& state, const AiState& ai, ChatAssistant& chat, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }

private:
    void syncInput();
    void fitHeight();

    ChatState& m_state;
    const AiState& m_ai;
    ChatAssistant& m_chat;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace quorvi::ui
