#include "core/chat/ChatAnswering.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "core/ai/OllamaClient.h"
#include "core/chat/ChatPrompt.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/Clock.h"

namespace quorvi {

const QString ChatAnswering::kTroubleApology
    = QStringLiteral("I'm having trouble responding right now. Please try again in a moment.");
const QString ChatAnswering::kNoResponseApology
    = QStringLiteral("Sorry, I couldn't generate a response. Please try again.");

ChatAnswering::ChatAnswering(OllamaClient& client, Search search)
    : ChatAnswering(client, FallibleSearch([search = std::move(search)](const QString& question, QObject* context,
                                                                        auto done, auto) {
        search(question, context, std::move(done));
    }))
{
}

ChatAnswering::ChatAnswering(OllamaClient& client, FallibleSearch search)
    : m_client(client)
    , m_search(std::move(search))
{
}

QJsonObject ChatAnswering::generateRequest(const QString& model, const QString& prompt)
{
    QJsonObject body;
    body.insert(QStringLiteral("model"), model);
    body.insert(QStringLiteral("prompt"), prompt);
    body.insert(QStringLiteral("stream"), false);
    return body;
}

ChatMessage ChatAnswering::messageFor(const OllamaReply& reply, const QStringList& sections, Timestamp now)
{
    ChatMessage message{newUuid(), QString(), false, now, std::nullopt};
    if (reply.error) {
        message.content = kTroubleApology;
        return message;
    }
    // The status is not read: an error object from the server has no "response" either.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError) {
        message.content = kTroubleApology;
        return message;
    }
    const QJsonValue response = doc.isObject() ? doc.object().value(QStringLiteral("response")) : QJsonValue();
    if (!response.isString()) {
        message.content = kNoResponseApology;
        return message;
    }
    message.content = ChatPrompt::formatChatResponse(response.toString());
    message.relevantContext = sections;
    return message;
}

void ChatAnswering::ask(const QString& question, const QString& model, QObject* context,
                        std::function<void(const ChatMessage&)> done)
{
    QPointer<QObject> guard(context);
    m_search(
        question, context,
        [this, guard, question, model, done](const QList<EmbeddingData>& hits) {
            if (!guard)
                return;
            // One instant for the whole prompt, so both of its dates agree.
            const Timestamp now = platform::Clock::current();
            const QStringList sections = ChatPrompt::sectionTexts(ChatPrompt::contextSections(hits, now));
            const QString prompt = ChatPrompt::buildPrompt(question, sections.join(QStringLiteral("\n\n")), now);
            m_client.postJson(QStringLiteral("/api/generate"), generateRequest(model, prompt), guard.data(),
                              [sections, done](const OllamaReply& reply) {
                                  done(messageFor(reply, sections, platform::Clock::current()));
                              });
        },
        // A search that failed is answered as a server that cannot be reached is.
        [guard, done] {
            if (!guard)
                return;
            done(ChatMessage{newUuid(), kTroubleApology, false, platform::Clock::current(), std::nullopt});
        });
}

} // namespace quorvi
