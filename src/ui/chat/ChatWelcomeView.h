#pragma once

#include <QWidget>

namespace quorvi {
class AiState;
class ChatState;
class HistoryState;
} // namespace quorvi

namespace quorvi::ui {

class SimpleChatSuggestion;

// What the Chat section shows while the conversation is empty: with stored embeddings the
// title, a ready badge, the latest sites and four quick questions that fill the input;
// without them a notice that the chat must first be set up.
class ChatWelcomeView : public QWidget {
    Q_OBJECT
public:
    ChatWelcomeView(ChatState& state, const AiState& ai, const HistoryState& history, QWidget* parent = nullptr);

    bool isSetupNotice() const { return m_setupNotice; }
    QList<SimpleChatSuggestion*> suggestions() const { return m_suggestions; }
    // The domains listed under "Recent Activity".
    QStringList recentDomains() const { return m_domains; }

private:
    void rebuild();
    QWidget* readyLayout();
    QWidget* setupNotice();

    ChatState& m_state;
    const AiState& m_ai;
    const HistoryState& m_history;
    QWidget* m_content = nullptr;
    bool m_setupNotice = false;
    QList<SimpleChatSuggestion*> m_suggestions;
    QStringList m_domains;
};

} // namespace quorvi::ui
