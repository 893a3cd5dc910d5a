#pragma once

#include <QWidget>

class QPushButton;

namespace quorvi {
class AiState;
class ChatAssistant;
class ChatState;
class FrameState;
} // namespace quorvi

namespace quorvi::ui {

// The Chat section's block of the sidebar: "New Chat" and the recent chats with "Clear All"
// while stored embeddings exist; otherwise the setup notice with a shortcut to Settings.
class ChatSidebarBlock : public QWidget {
    Q_OBJECT
public:
    ChatSidebarBlock(const ChatState& state, const AiState& ai, ChatAssistant& chat, FrameState& frame,
                     QWidget* parent = nullptr);

    bool isSetupNotice() const { return m_setupNotice; }
    QPushButton* newChatButton() const { return m_newChat; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    QPushButton* settingsButton() const { return m_settings; }
    // The rows of the list, top to bottom; each is a button opening its chat.
    QList<QPushButton*> rows() const { return m_rows; }
    bool showsEmptyState() const { return m_empty; }

private:
    void rebuild();
    void buildChatList(QWidget* content);
    void buildSetupNotice(QWidget* content);

    const ChatState& m_state;
    const AiState& m_ai;
    ChatAssistant& m_chat;
    FrameState& m_frame;
    QWidget* m_content = nullptr;
    bool m_setupNotice = false;
    bool m_empty = false;
    QPushButton* m_newChat = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_settings = nullptr;
    QList<QPushButton*> m_rows;
};

} // namespace quorvi::ui
