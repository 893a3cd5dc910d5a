/*
 * Shows the welcome view while the chat has no messages and the conversation view once it has any,
 * both stacked in one page area above the input area. Both pages are built once in the
 * constructor. Only a change of the chat's messages switches between them; other changes of the
 * state leave the current page as it is.
 */
#include "ui/chat/ChatScreen.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/ai/AiState.h"
#include "core/state/ChatAssistant.h"
#include "core/state/ChatState.h"
#include "core/state/HistoryState.h"
#include "ui/chat/ChatConversationView.h"
#include "ui/chat/ChatInputArea.h"
#include "ui/chat/ChatWelcomeView.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

ChatScreen::ChatScreen(ChatState& state, const AiState& ai, const HistoryState& history, ChatAssistant& chat,
                       QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    fillBackground(this, Theme::white());
    // The outer layout stacks the page area, which takes all spare height through stretch factor
    // 1, above the input area.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    outer->setSpacing(0);
    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_welcome = new ChatWelcomeView(state, ai, history, pages);
    m_conversation = new ChatConversationView(state, chat, pages);
    m_pages->addWidget(m_welcome);
    m_pages->addWidget(m_conversation);
    outer->addWidget(pages, 1);
    m_input = new ChatInputArea(state, ai, chat, this);
    outer->addWidget(m_input);

    // The first page is chosen here, because the connection below reacts only to changes made
    // after it is set up.
    showCurrent();
    connect(&m_state, &ChatState::changed, this, [this](ChatState::Field f) {
        if (f == ChatState::Field::chatMessages)
            showCurrent();
    });
}

bool ChatScreen::showsWelcome() const
{
    return m_pages->currentWidget() == m_welcome;
}

void ChatScreen::showCurrent()
{
    // The cast gives both arms of the conditional one type. An empty message list picks the
    // welcome page, and any message picks the conversation.
    m_pages->setCurrentWidget(m_state.chatMessages().isEmpty() ? static_cast<QWidget*>(m_welcome) : m_conversation);
}

} // namespace quorvi::ui
