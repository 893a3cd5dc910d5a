/*
 * Sends requests to the local model server over HTTP and turns each reply into an OllamaReply, or
 * into an EmbeddingResult, which is handed to a callback. getTags() and postJson() build their
 * request through request() and endpoint(), then pass the network reply to send(). send() watches
 * the reply for size and for its deadline, and when it finishes sorts it into a timeout, a
 * too-large reply, a transport error, or a status with its body. embed() adds a status check and
 * parseEmbedding() on top of postJson(), while modelNames() and hasRequiredModels() read a tags
 * body without any network. The size limit and the deadline are read when a request is sent, so
 * changing them affects only later requests.
 */
#include "core/ai/OllamaClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace quorvi {

OllamaClient::OllamaClient(QUrl baseUrl, QString embeddingModel, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_embeddingModel(std::move(embeddingModel))
    , m_network(new QNetworkAccessManager(this))
{
    // The server is local: never route its requests through a proxy from the environment.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

OllamaClient::~OllamaClient() = default;

// Trailing slashes of the base path are dropped before the path is appended: a base path "/x/"
// with "/api/tags" gives "/x/api/tags" rather than "/x//api/tags".
QUrl OllamaClient::endpoint(const QString& path) const
{
    QUrl url = m_baseUrl;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

void OllamaClient::send(QNetworkReply* reply, QObject* context, std::function<void(const OllamaReply&)> done)
{
    // The guard turns null once the context is destroyed; hadContext separates that case from a
    // call made with no context at all, which still gets its callback.
    QPointer<QObject> guard(context);
    // A reply that announces or delivers more than the limit is broken off at once, so a
    // misbehaving server cannot fill the memory.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = m_maxReplyBytes;
    // Aborts at most once, and the flag tells the finished handler that the abort came from the
    // limit rather than from the network.
    auto refuse = [reply, tooLarge] {
        if (!*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    };
    // Catches a Content-Length announced above the limit before any of the body arrives; a reply
    // with no such header reads as 0 here and is left to the readyRead check.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, refuse] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            refuse();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, limit, refuse] {
        // Nothing is read before finished, so the bytes available are all the body received so
        // far.
        if (reply->bytesAvailable() > limit)
            refuse();
    });
    // One deadline for the whole exchange: a reply that keeps dripping in never resets it.
    auto timedOut = std::make_shared<bool>(false);
    // Parented to the reply, so the timer is deleted along with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline->start(m_deadlineMs);
    connect(reply, &QNetworkReply::finished, this,
            [reply, guard, tooLarge, timedOut, deadline, hadContext = context != nullptr, done = std::move(done)] {
                deadline->stop();
                reply->deleteLater();
                // A context that was given and has since been destroyed drops the callback; the
                // reply is still scheduled for deletion above.
                if (hadContext && !guard)
                    return;
                OllamaReply result;
                // Timeout and size are checked before the error code because both come from
                // abort(), which would otherwise show up as a plain transport error with the
                // network's generic text.
                if (*timedOut) {
                    result.error = OllamaError{OllamaError::Kind::transport,
                                               QStringLiteral("The model server did not answer in time")};
                    done(result);
                    return;
                }
                if (*tooLarge) {
                    result.error = OllamaError{OllamaError::Kind::badServerResponse,
                                               QStringLiteral("The model server's reply is too large")};
                    done(result);
                    return;
                }
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // Errors below 200 are the network's own (refused, reset, timed out, ...): a reply cut
                // off after its status line is a transport failure too, not an answer.
                const int code = int(reply->error());
                // A 404, for instance, carries an error code of 200 or above and a valid status,
                // so it falls through to status and body and the caller judges it.
                const bool networkFailure = code > 0 && code < 200;
                if (networkFailure || !status.isValid() || status.toInt() <= 0) {
                    result.error = OllamaError{OllamaError::Kind::transport, reply->errorString()};
                } else {
                    result.status = status.toInt();
                    result.body = reply->readAll();
                }
                done(result);
            });
}

QNetworkRequest OllamaClient::request(const QString& path) const
{
    QNetworkRequest request(endpoint(path));
    // Requests go to the configured server only: a redirect is an answer like any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void OllamaClient::getTags(QObject* context, std::function<void(const OllamaReply&)> done)
{
    const QNetworkRequest request = this->request(QStringLiteral("/api/tags"));
    send(m_network->get(request), context, std::move(done));
}

void OllamaClient::postJson(const QString& path, const QJsonObject& body, QObject* context,
                            std::function<void(const OllamaReply&)> done)
{
    QNetworkRequest request = this->request(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    send(m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)), context, std::move(done));
}

void OllamaClient::embed(const QString& text, QObject* context, std::function<void(const EmbeddingResult&)> done)
{
    QJsonObject body;
    body.insert(QStringLiteral("model"), m_embeddingModel);
    body.insert(QStringLiteral("prompt"), text);
    postJson(QStringLiteral("/api/embeddings"), body, context, [done = std::move(done)](const OllamaReply& reply) {
        if (reply.error) {
            done({reply.error, std::nullopt});
            return;
        }
        if (reply.status != 200) {
            done({OllamaError{OllamaError::Kind::badServerResponse,
                              QStringLiteral("The model server answered with status %1").arg(reply.status)},
                  std::nullopt});
            return;
        }
        done(parseEmbedding(reply.body));
    });
}

OllamaClient::EmbeddingResult OllamaClient::parseEmbedding(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        return {OllamaError{OllamaError::Kind::invalidJson,
                            QStringLiteral("The model server's reply is not valid JSON: ") + error.errorString()},
                std::nullopt};
    // A body that parses as a JSON array, or an object without a numeric "embedding" list, gives
    // an empty result: neither an error nor a vector.
    if (!doc.isObject())
        return {};
    const QJsonValue value = doc.object().value(QStringLiteral("embedding"));
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QList<double> vector;
    vector.reserve(array.size());
    for (const QJsonValue& v : array) {
        // A single non-number element discards the whole vector: [0.1, null] yields no vector, not
        // [0.1].
        if (!v.isDouble())
            return {};
        vector.append(v.toDouble());
    }
    return {std::nullopt, std::move(vector)};
}

std::optional<QStringList> OllamaClient::modelNames(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue models = doc.object().value(QStringLiteral("models"));
    if (!models.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& model : models.toArray()) {
        // An entry that is not an object rejects the whole list, while an object without a string
        // "name" is only skipped.
        if (!model.isObject())
            return std::nullopt;
        const QJsonValue name = model.toObject().value(QStringLiteral("name"));
        if (name.isString())
            names << name.toString();
    }
    return names;
}

bool OllamaClient::hasRequiredModels(const QStringList& names, const QString& embeddingModel, const QString& chatModel)
{
    bool embedding = false;
    bool chat = false;
    for (const QString& name : names) {
        // Family matching is by substring, so any tag such as "nomic-embed-text:v1.5" counts; each
        // flag stays set once found, and an empty list yields false.
        embedding = embedding || name == embeddingModel || name.contains(ModelNames::kEmbeddingFamily);
        chat = chat || name == chatModel || name.contains(ModelNames::kChatFamily);
    }
    return embedding && chat;
}

QString describe(const OllamaError& error)
{
    return error.description;
}

} // namespace quorvi
