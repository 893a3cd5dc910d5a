#pragma once

namespace quorvi {

class ChatState;

// The chat's operations on the main window.
class ChatAssistant {
public:
    explicit ChatAssistant(ChatState& state);
    ~ChatAssistant();

    // Replaces the recent-chat list with its three fixed sample items.
    void loadRecentChats();
    // Empties the recent-chat list; the conversation and the input stay as they are.
    void clearRecentChats();

private:
    ChatState& m_state;
};

} // namespace quorvi
