#include "core/state/ChatAssistant.h"

#include "core/ai/AiState.h"
#include "core/chat/RecentChats.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/Clock.h"
#include "core/state/ChatState.h"

namespace quorvi {

ChatAssistant::ChatAssistant(ChatState& state, const AiState& ai, OllamaClient& client,
                             ChatAnswering::FallibleSearch search)
    : m_state(state)
    , m_ai(ai)
    , m_context(std::make_unique<QObject>())
    , m_answering(client, std::move(search))
{
}

ChatAssistant::~ChatAssistant() = default;

void ChatAssistant::loadRecentChats()
{
    m_state.setRecentChats(RecentChats::samples(platform::Clock::current()));
}

void ChatAssistant::clearRecentChats()
{
    m_state.setRecentChats({});
}

void ChatAssistant::appendMessage(const ChatMessage& message)
{
    QList<ChatMessage> messages = m_state.chatMessages();
    messages.append(message);
    m_state.setChatMessages(messages);
}

void ChatAssistant::sendChatMessage()
{
    const QString question = m_state.chatInput();
    if (question.isEmpty() || !m_ai.hasEmbeddings())
        return;
    appendMessage(ChatMessage{newUuid(), question, true, platform::Clock::current(), std::nullopt});
    m_state.setIsWaitingForResponse(true);
    m_state.setChatInput(QString());
    m_answering.ask(question, m_ai.chatModel(), m_context.get(),
                    [this, asked = m_conversation](const ChatMessage& reply) {
                        // A reply for a conversation that was filed or cleared meanwhile is dropped.
                        if (asked != m_conversation)
                            return;
                        appendMessage(reply);
                        m_state.setIsWaitingForResponse(false);
                        if (reply.relevantContext)
                            saveCurrentChat();
                    });
}

void ChatAssistant::saveCurrentChat()
{
    if (m_state.chatMessages().isEmpty())
        return;
    m_state.setRecentChats(
        RecentChats::filed(m_state.recentChats(), m_state.chatMessages(), platform::Clock::current()));
}

void ChatAssistant::loadChat(const RecentChatItem& item)
{
    saveCurrentChat();
    ++m_conversation;
    // An answer still awaited belongs to the conversation just filed: nothing is awaited here.
    m_state.setIsWaitingForResponse(false);
    m_state.setChatMessages({ChatMessage{newUuid(), QStringLiteral("Previous chat loaded: ") + item.title, false,
                                         platform::Clock::current(), std::nullopt}});
}

void ChatAssistant::startNewChat()
{
    saveCurrentChat();
    clearChat();
}

void ChatAssistant::clearChat()
{
    ++m_conversation;
    m_state.setChatMessages({});
    m_state.setChatInput(QString());
    m_state.setIsWaitingForResponse(false);
}

} // namespace quorvi
