#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/ai/ModelNames.h"

class QTcpServer;
class QTcpSocket;

namespace quorvi::testing {

// A stand-in for the local Ollama server: plain HTTP on 127.0.0.1 with the three endpoints
// the program uses. Tests script its answers; the quorvi-fake-ollama tool runs it on the
// real port so the program can be tried without a model server.
//  - GET /api/tags: {"models":[{"name":..}, ..]} from the scripted names, or a scripted
//    status and raw body.
//  - POST /api/embeddings: {"embedding":[768 numbers]} made from the prompt's words (hashed
//    word counts, so texts that share words score high), or with setModelLikeVectors() as a
//    real embedding model's server writes them; or a scripted vector for a prompt; a
//    scripted failure at the n-th request; an optional delay.
//  - POST /api/generate: {"response": the scripted reply}; the prompts are recorded.
class FakeOllamaServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDimension = 768;

    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    // A scripted answer: a status and a raw body; an empty status closes the connection
    // without any reply.
    struct Answer {
        std::optional<int> status = 200;
        QByteArray body;
    };

    explicit FakeOllamaServer(QObject* parent = nullptr);
    ~FakeOllamaServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;

    // Every reply from now on trickles out one byte per interval (0: all at once), status
    // line and headers included, as a stalled model server's might.
    void setDripIntervalMs(int ms) { m_dripIntervalMs = ms; }
    // The bytes written so far in drips.
    qint64 drippedBytes() const { return m_drippedBytes; }

    // Header lines (each ending in "\r\n") added to every reply, such as a redirect's Location.
    void setExtraHeaders(const QByteArray& lines) { m_extraHeaders = lines; }

    // GET /api/tags
    void setModels(const QStringList& names) { m_models = names; }
    void setTagsAnswer(std::optional<Answer> answer) { m_tagsAnswer = std::move(answer); }
    void setTagsDelay(int ms) { m_tagsDelayMs = ms; }

    // POST /api/embeddings
    void setEmbeddingDelay(int ms) { m_embeddingDelayMs = ms; }
    // The n-th embeddings request (1-based, counted from now) gets this answer instead.
    void failEmbeddingAt(int n, Answer answer = {500, QByteArrayLiteral("{\"error\":\"scripted failure\"}")});
    // Every embeddings request gets this answer (until cleared).
    void setEmbeddingAnswer(std::optional<Answer> answer) { m_embeddingAnswer = std::move(answer); }
    // Vectors like a real embedding model's (modelLikeVectorFor) instead of word counts,
    // each value written as a real server writes it: the shortest text that reads back as
    // the same double, mostly 17 to 20 characters. Off by default.
    void setModelLikeVectors(bool on) { m_modelLikeVectors = on; }
    // A fixed vector for one prompt.
    void setVectorFor(const QString& prompt, const QList<double>& vector) { m_vectors.insert(prompt, vector); }
    QStringList embeddedPrompts() const { return m_embeddedPrompts; }

    // POST /api/generate
    void setGenerateReply(const QString& reply) { m_generateReply = reply; }
    void setGenerateAnswer(std::optional<Answer> answer) { m_generateAnswer = std::move(answer); }
    QStringList generatePrompts() const { return m_generatePrompts; }

    // Every request received, in order.
    QList<Request> requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;
    void clearRecords();

    // The vector the server gives a text: 768 hashed word counts.
    static QList<double> vectorFor(const QString& text);
    // The model-like vector of a text: 768 single-precision values, normally distributed
    // around 0 (standard deviation 0.036, about unit length), widened to double; the same
    // for the same text.
    static QList<double> modelLikeVectorFor(const QString& text);

Q_SIGNALS:
    void requestReceived(const QByteArray& method, const QByteArray& path);

private:
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const Request& request);
    void respond(QTcpSocket* socket, const Answer& answer, int delayMs);
    void drip(QTcpSocket* socket, const QByteArray& reply);
    Answer answerEmbeddings(const Request& request);

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_models{ModelNames::kEmbedding, ModelNames::kChat};
    std::optional<Answer> m_tagsAnswer;
    int m_tagsDelayMs = 0;
    int m_embeddingDelayMs = 0;
    int m_embeddingCount = 0;
    QHash<int, Answer> m_embeddingFailures;
    std::optional<Answer> m_embeddingAnswer;
    QHash<QString, QList<double>> m_vectors;
    bool m_modelLikeVectors = false;
    QStringList m_embeddedPrompts;
    QString m_generateReply = QStringLiteral("This answer comes from the stand-in model server.");
    std::optional<Answer> m_generateAnswer;
    QStringList m_generatePrompts;
    QList<Request> m_requests;
    QByteArray m_extraHeaders;
    int m_dripIntervalMs = 0;
    qint64 m_drippedBytes = 0;
};

} // namespace quorvi::testing
