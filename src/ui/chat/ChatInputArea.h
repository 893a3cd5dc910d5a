#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui {

// The question field and the send button, shown only while stored embeddings exist. The
// field is bound to the chat input and grows up to three lines; the button sends.
class ChatInputArea : public QWidget {
    Q_OBJECT
public:
    explicit ChatInputArea(MainWindowModel& model, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }

private:
    void syncInput();
    void fitHeight();

    MainWindowModel& m_model;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace quorvi::ui
