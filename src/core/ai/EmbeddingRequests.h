#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/ai/OllamaClient.h"
#include "core/models/Timestamp.h"

namespace quorvi {

class EmbeddingStore;

// The two uses of the embeddings request.

// Embeds a history entry's document and stores the vector with the document, the visit time
// and the entry's identifier text, unless an element with that identifier is stored by then
// (EmbeddingStore::storeEmbeddingOnce()). A reply without a vector stores nothing and is no error;
// `done` gets the error of a failed request (transport, status other than 200, body that is
// not JSON), or a notStored error when the vector could not be stored durably. It runs
// once the store's write has ended, so no error means the element is on disk.
void generateEmbeddingForText(OllamaClient& client, EmbeddingStore& store, const QString& text, Timestamp timestamp,
                              const QString& entryId, QObject* context,
                              std::function<void(const std::optional<OllamaError>&)> done);

// Embeds a question; a reply without a vector is a cannot-parse-response error.
void generateQueryEmbedding(OllamaClient& client, const QString& question, QObject* context,
                            std::function<void(const std::optional<OllamaError>&, const QList<double>&)> done);

} // namespace quorvi
