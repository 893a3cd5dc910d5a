#pragma once

namespace quorvi {

class MainWindowModel;

// The chat's operations on the main window.
class ChatAssistant {
public:
    explicit ChatAssistant(MainWindowModel& model);
    ~ChatAssistant();

    // Replaces the recent-chat list with its three fixed sample items.
    void loadRecentChats();
    // Empties the recent-chat list; the conversation and the input stay as they are.
    void clearRecentChats();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
