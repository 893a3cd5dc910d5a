#pragma once

#include <QObject>
#include <memory>

#include "core/chat/ChatAnswering.h"
#include "core/models/Chat.h"

namespace quorvi {

class AiState;
class ChatState;
class OllamaClient;

// The chat's operations on the main window. The answering itself lives in core/chat.
class ChatAssistant {
public:
    // Reads the chat model and whether embeddings are stored from the AI state; asks through
    // the model server's client with the given similarity search.
    ChatAssistant(ChatState& state, const AiState& ai, OllamaClient& client, ChatAnswering::FallibleSearch search);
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
    void appendMessage(const ChatMessage& message);

    ChatState& m_state;
    const AiState& m_ai;
    std::unique_ptr<QObject> m_context; // guards the replies of pending questions
    ChatAnswering m_answering;
    quint64 m_conversation = 0; // changes whenever the conversation on screen is replaced
};

} // namespace quorvi
