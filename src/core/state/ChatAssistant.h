#pragma once

#include <QObject>
#include <memory>

#include "core/models/Chat.h"

namespace quorvi {

class ChatAnswering;
class MainWindowModel;

// The chat's operations on the main window. The answering itself lives in core/chat.
class ChatAssistant {
public:
    explicit ChatAssistant(MainWindowModel& model);
    ~ChatAssistant();

    // Replaces the recent-chat list with its three fixed sample items.
    void loadRecentChats();
    // Empties the recent-chat list; the conversation and the input stay as they are.
    void clearRecentChats();

    // Takes the question from the input (with stored embeddings only) and asks it; the
    // answer or an apology is appended when it arrives, as long as the conversation that
    // asked is still the one on screen.
    void sendChatMessage();
    // Files the conversation on screen at the top of the recent-chat list.
    void saveCurrentChat();
    // Files the conversation, then shows one notice for the chosen item.
    void loadChat(const RecentChatItem& item);
    // Files the conversation, then starts an empty one.
    void startNewChat();
    // Empties the conversation without filing it.
    void clearChat();

private:
    ChatAnswering& answering();
    void appendMessage(const ChatMessage& message);

    MainWindowModel& m_model;
    std::unique_ptr<QObject> m_context; // guards the replies of pending questions
    std::unique_ptr<ChatAnswering> m_answering;
    quint64 m_conversation = 0; // changes whenever the conversation on screen is replaced
};

} // namespace quorvi
