#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "core/models/Chat.h"
#include "core/models/EmbeddingData.h"
#include "core/models/Timestamp.h"

namespace quorvi {

class OllamaClient;
struct OllamaReply;

// Answers one question from the browsing history: finds the stored entries most like it,
// writes them with the question into a prompt, asks the model server's generation without
// streaming and turns the reply into the assistant's message (or one of two fixed apologies).
// Works on the GUI thread; knows nothing of the window. The time comes from platform::Clock.
class ChatAnswering {
public:
    // The similarity search: the best stored entries for a question, delivered later; never fails.
    using Search = std::function<void(const QString& question, QObject* context,
                                      std::function<void(const QList<EmbeddingData>&)> done)>;
    // A search that may fail: it then calls `failed` instead of `done`, and the question is
    // answered with the trouble apology, as when the model server cannot be reached.
    using FallibleSearch
        = std::function<void(const QString& question, QObject* context,
                             std::function<void(const QList<EmbeddingData>&)> done, std::function<void()> failed)>;

    static const QString kTroubleApology;    // no usable reply at all
    static const QString kNoResponseApology; // JSON without a text "response"

    ChatAnswering(OllamaClient& client, Search search);
    ChatAnswering(OllamaClient& client, FallibleSearch search);

    // Asks the question with the given model. `done` gets the answer (with the context
    // sections) or an apology; it runs later on the GUI thread, and not at all once
    // `context` is gone.
    void ask(const QString& question, const QString& model, QObject* context,
             std::function<void(const ChatMessage&)> done);

    // The generation request's body.
    static QJsonObject generateRequest(const QString& model, const QString& prompt);
    // The message a reply of the generation turns into.
    static ChatMessage messageFor(const OllamaReply& reply, const QStringList& sections, Timestamp now);

private:
    OllamaClient& m_client;
    FallibleSearch m_search;
};

} // namespace quorvi
