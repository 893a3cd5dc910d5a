/*
 * Turns OllamaClient embedding replies into the two outcomes callers need. One path stores a
 * document's vector through EmbeddingStore::storeEmbeddingOnce() and reports when the write has
 * ended; the other returns a question's vector to the caller directly.
 */
#include "core/ai/EmbeddingRequests.h"

#include <QPointer>

#include "core/ai/EmbeddingStore.h"

namespace quorvi {

void generateEmbeddingForText(OllamaClient& client, EmbeddingStore& store, const QString& text, Timestamp timestamp,
                              const QString& entryId, QObject* context,
                              std::function<void(const std::optional<OllamaError>&)> done)
{
    // The store outlives the request only as long as the context does.
    client.embed(text, context,
                 [&store, text, timestamp, entryId, context,
                  done = std::move(done)](const OllamaClient::EmbeddingResult& result) mutable {
                     // A request error is passed through unchanged and nothing is stored.
                     if (result.error) {
                         done(result.error);
                         return;
                     }
                     // A reply without a vector ends with no error and nothing stored.
                     if (!result.vector) {
                         done(std::nullopt);
                         return;
                     }
                     // The store's callback, not this one, calls done, so done runs only after the
                     // write has finished.
                     store.storeEmbeddingOnce(
                         *result.vector, text, timestamp, entryId, context,
                         [done = std::move(done)](const QString& notStored) {
                             // An empty reason means success; any other text becomes a notStored
                             // error carrying that reason.
                             if (notStored.isEmpty())
                                 done(std::nullopt);
                             else
                                 done(OllamaError{OllamaError::Kind::notStored,
                                                  QStringLiteral("The embedding could not be stored: ") + notStored});
                         });
                 });
}

void generateQueryEmbedding(OllamaClient& client, const QString& question, QObject* context,
                            std::function<void(const std::optional<OllamaError>&, const QList<double>&)> done)
{
    client.embed(question, context, [done = std::move(done)](const OllamaClient::EmbeddingResult& result) {
        if (result.error) {
            done(result.error, {});
            return;
        }
        // Unlike the storing path, a missing vector is an error here because the caller needs the
        // vector.
        if (!result.vector) {
            done(OllamaError{OllamaError::Kind::cannotParseResponse,
                             QStringLiteral("The model server's reply holds no embedding")},
                 {});
            return;
        }
        done(std::nullopt, *result.vector);
    });
}

} // namespace quorvi
