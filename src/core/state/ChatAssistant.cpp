#include "core/state/ChatAssistant.h"

#include "core/ai/EmbeddingEngine.h"
#include "core/chat/ChatAnswering.h"
#include "core/chat/RecentChats.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/Clock.h"
#include "core/state/MainWindowModel.h"

namespace quorvi {

ChatAssistant::ChatAssistant(MainWindowModel& model)
    : m_model(model)
    , m_context(std::make_unique<QObject>())
{
}

ChatAssistant::~ChatAssistant() = default;

ChatAnswering& ChatAssistant::answering()
{
    if (!m_answering) {
        EmbeddingEngine& engine = m_model.embeddingEngine();
        m_answering = std::make_unique<ChatAnswering>(
            engine.client(),
            [&engine](const QString& question, QObject* context, auto done) {
                engine.searchSimilarContent(question, context, std::move(done));
            },
            [] { return platform::Clock::current(); });
    }
    return *m_answering;
}

void ChatAssistant::loadRecentChats()
{
    m_model.state().setRecentChats(RecentChats::samples(platform::Clock::current()));
}

void ChatAssistant::clearRecentChats()
{
    m_model.state().setRecentChats({});
}

void ChatAssistant::appendMessage(const ChatMessage& message)
{
    QList<ChatMessage> messages = m_model.state().chatMessages();
    messages.append(message);
    m_model.state().setChatMessages(messages);
}

void ChatAssistant::sendChatMessage()
{
    MainWindowState& state = m_model.state();
    const QString question = state.chatInput();
    if (question.isEmpty() || !state.hasEmbeddings())
        return;
    appendMessage(ChatMessage{newUuid(), question, true, platform::Clock::current(), std::nullopt});
    state.setIsWaitingForResponse(true);
    state.setChatInput(QString());
    answering().ask(question, state.chatModel(), m_context.get(),
                    [this, asked = m_conversation](const ChatMessage& reply) {
                        // A reply for a conversation that was filed or cleared meanwhile is dropped.
                        if (asked != m_conversation)
                            return;
                        appendMessage(reply);
                        m_model.state().setIsWaitingForResponse(false);
                        if (reply.relevantContext)
                            saveCurrentChat();
                    });
}

void ChatAssistant::saveCurrentChat()
{
    MainWindowState& state = m_model.state();
    if (state.chatMessages().isEmpty())
        return;
    state.setRecentChats(RecentChats::filed(state.recentChats(), state.chatMessages(), platform::Clock::current()));
}

void ChatAssistant::loadChat(const RecentChatItem& item)
{
    saveCurrentChat();
    ++m_conversation;
    // An answer still awaited belongs to the conversation just filed: nothing is awaited here.
    m_model.state().setIsWaitingForResponse(false);
    m_model.state().setChatMessages({ChatMessage{newUuid(), QStringLiteral("Previous chat loaded: ") + item.title,
                                                 false, platform::Clock::current(), std::nullopt}});
}

void ChatAssistant::startNewChat()
{
    saveCurrentChat();
    clearChat();
}

void ChatAssistant::clearChat()
{
    MainWindowState& state = m_model.state();
    ++m_conversation;
    state.setChatMessages({});
    state.setChatInput(QString());
    state.setIsWaitingForResponse(false);
}

} // namespace quorvi
