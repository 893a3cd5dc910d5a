#pragma once

namespace quorvi {

class MainWindowModel;

// The chat's operations on the main window.
class ChatAssistant {
public:
    explicit ChatAssistant(MainWindowModel& model);
    ~ChatAssistant();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
