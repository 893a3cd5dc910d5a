#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/ai/ModelNames.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace quorvi {

// Why a request to the model server gave no usable answer (or, for a document that is
// embedded to be stored, why its answer was not stored).
struct OllamaError {
    enum class Kind {
        transport,           // no reply: refused, timed out, another network error
        badServerResponse,   // a reply whose status is not 200
        cannotParseResponse, // a reply without the expected value
        invalidJson,         // a reply body that is not JSON
        notStored,           // the reply's vector could not be stored durably (a full disk, say)
    };
    Kind kind = Kind::transport;
    QString description;
};

// One reply of the model server.
struct OllamaReply {
    std::optional<OllamaError> error; // set for a transport error only
    int status = 0;
    QByteArray body;
};

// The client of the local Ollama server: plain HTTP with JSON bodies, asynchronous on the
// calling (GUI) thread. Every request must be over within 60 s of being sent, however
// slowly its reply trickles in; no authentication, no streaming, no retry. A callback runs on the GUI thread, and not
// at all once its context object is gone.
class OllamaClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 60000;
    // The largest reply body taken: far above a 768-value embedding or a long answer. A
    // larger reply is cut off and counts as a bad server response.
    static constexpr qint64 kDefaultMaxReplyBytes = 32LL * 1024 * 1024;

    explicit OllamaClient(QUrl baseUrl, QString embeddingModel = ModelNames::kEmbedding, QObject* parent = nullptr);
    ~OllamaClient() override;

    const QUrl& baseUrl() const { return m_baseUrl; }
    const QString& embeddingModel() const { return m_embeddingModel; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    // The time a request may take from sending to its whole reply (kTimeoutMs unless set).
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }

    // GET "/api/tags".
    void getTags(QObject* context, std::function<void(const OllamaReply&)> done);
    // POST of a JSON object to a path ("/api/generate", ...), with "Content-Type" set to
    // "application/json".
    void postJson(const QString& path, const QJsonObject& body, QObject* context,
                  std::function<void(const OllamaReply&)> done);

    // The embeddings request: the vector of "embedding", or nothing when the reply carries no
    // list of numbers there; an error for a transport failure, a status other than 200 or a
    // body that is not JSON.
    struct EmbeddingResult {
        std::optional<OllamaError> error;
        std::optional<QList<double>> vector;
    };
    void embed(const QString& text, QObject* context, std::function<void(const EmbeddingResult&)> done);

    // The model check's reading of a tags reply: the model names, or nothing when the body is
    // not a JSON object with a list of objects under "models".
    static std::optional<QStringList> modelNames(const QByteArray& body);
    // Whether a model list holds both models the system needs.
    static bool hasRequiredModels(const QStringList& names, const QString& embeddingModel, const QString& chatModel);
    // The reading of an embeddings reply body (status 200).
    static EmbeddingResult parseEmbedding(const QByteArray& body);

private:
    void send(QNetworkReply* reply, QObject* context, std::function<void(const OllamaReply&)> done);
    QUrl endpoint(const QString& path) const;
    QNetworkRequest request(const QString& path) const;

    QUrl m_baseUrl;
    QString m_embeddingModel;
    QNetworkAccessManager* m_network = nullptr;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
    int m_deadlineMs = kTimeoutMs;
};

// A short description of an error, for printed lines.
QString describe(const OllamaError& error);

} // namespace quorvi
