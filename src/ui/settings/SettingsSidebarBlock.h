#pragma once

#include <QList>
#include <QWidget>

namespace quorvi {
class ChatAssistant;
class EmbeddingEngine;
class HistoryLoading;
} // namespace quorvi

namespace quorvi::ui {

class QuickActionButton;

// The Settings section's sidebar block: three quick actions.
class SettingsSidebarBlock : public QWidget {
    Q_OBJECT
public:
    SettingsSidebarBlock(EmbeddingEngine& engine, HistoryLoading& loading, ChatAssistant& chat,
                         QWidget* parent = nullptr);
    QList<QuickActionButton*> quickActions() const;

private:
    EmbeddingEngine& m_engine;
    HistoryLoading& m_loading;
    ChatAssistant& m_chat;
};

} // namespace quorvi::ui
