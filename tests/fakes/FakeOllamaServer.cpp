/*
 * Serves a scripted local model server over raw TCP. Bytes from each socket collect in its own
 * buffer, and onReadyRead cuts them into HTTP requests and records each one. handle routes each
 * request by method and path. respond writes one reply and then closes the connection, at once,
 * after a delay, or one byte at a time. answerEmbeddings picks the embedding reply from scripted
 * failures, a blanket answer, fixed vectors or vectors derived from the prompt.
 */
#include "fakes/FakeOllamaServer.h"

#include "fakes/HttpRequestReader.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>

namespace quorvi::testing {

namespace {

// The largest request body taken (the program's requests are a few kilobytes).
constexpr qsizetype kMaxBody = 64 << 20;

// Any status not listed here gets the generic phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// {"embedding":[...]} with each value as the shortest text that reads back as the same
// double: in plain decimals, and in exponent form below 1e-6, where a model server's JSON
// writer switches to it.
QByteArray shortestEmbeddingJson(const QList<double>& vector)
{
    QByteArray out = "{\"embedding\":[";
    out.reserve(out.size() + vector.size() * 24 + 2);
    char text[64];
    for (qsizetype i = 0; i < vector.size(); ++i) {
        const double v = vector[i];
        // Zero and values of magnitude 1e-6 and above use fixed notation, and smaller ones use
        // scientific. With no precision given, to_chars writes the shortest text that round-trips.
        // So 0.25 gives "0.25" and 5e-7 gives "5e-07".
        const auto format = v != 0 && std::abs(v) < 1e-6 ? std::chars_format::scientific : std::chars_format::fixed;
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, v, format);
        if (i)
            out += ',';
        out.append(text, written.ptr - text);
    }
    out += "]}";
    return out;
}

} // namespace

FakeOllamaServer::FakeOllamaServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // serveConnections gets the per-socket buffer map and onReadyRead as the callback for incoming
    // data.
    serveConnections(m_server, this, &m_buffers, [this](QTcpSocket* socket) { onReadyRead(socket); });
}

FakeOllamaServer::~FakeOllamaServer() = default;

bool FakeOllamaServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeOllamaServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeOllamaServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeOllamaServer::failEmbeddingAt(int n, Answer answer)
{
    // The key is an absolute request number. answerEmbeddings increments the count before looking
    // it up, so n = 1 means the next request. After 3 requests, n = 2 fails the fifth.
    // clearRecords leaves this count alone, so scheduled failures stay aligned.
    m_embeddingFailures.insert(m_embeddingCount + n, std::move(answer));
}

int FakeOllamaServer::requestCount(const QByteArray& path) const
{
    int n = 0;
    for (const Request& r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

void FakeOllamaServer::clearRecords()
{
    m_requests.clear();
    m_embeddedPrompts.clear();
    m_generatePrompts.clear();
}

QList<double> FakeOllamaServer::vectorFor(const QString& text)
{
    QList<double> vector(kDimension, 0.0);
    QString word;
    auto addWord = [&vector](const QString& w) {
        // FNV-1a over the word's UTF-8 bytes.
        quint32 hash = 2166136261u;
        for (char c : w.toUtf8()) {
            hash ^= quint8(c);
            hash *= 16777619u;
        }
        // Each word adds 1 to one of 768 slots, so a repeated word adds 2 to the same slot. Text
        // with no letters or digits gives all zeros. For "Hello, world!", "hello" and "world" each
        // add 1 at their hash modulo 768.
        vector[int(hash % kDimension)] += 1.0;
    };
    for (QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            addWord(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        addWord(word);
    return vector;
}

QList<double> FakeOllamaServer::modelLikeVectorFor(const QString& text)
{
    // FNV-1a over the text's UTF-8 bytes seeds the values.
    quint64 hash = 14695981039346656037ull;
    for (char c : text.toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    // Seeding from the 64-bit hash of the text makes the same text always give the same vector.
    std::mt19937_64 random(hash);
    std::normal_distribution<float> normal(0.0f, 0.036f);
    QList<double> vector(kDimension);
    // The values are drawn as float and then widened. The shortest decimal of such a double is
    // usually long, for example 0.1f widens to 0.10000000149011612.
    for (double& v : vector)
        v = double(normal(random));
    return vector;
}

void FakeOllamaServer::onReadyRead(QTcpSocket* socket)
{
    m_buffers[socket] += socket->readAll();
    // The loop answers every complete request already in the buffer, so several requests in one
    // read are all handled.
    for (;;) {
        // Looked up afresh each time: an answer that drops the connection forgets its buffer.
        const auto found = m_buffers.find(socket);
        if (found == m_buffers.end())
            return;
        HttpRequest read;
        const HttpReadResult result = takeHttpRequest(*found, kMaxBody, read);
        if (result == HttpReadResult::incomplete)
            return;
        if (result == HttpReadResult::invalid) {
            // Not a request this server takes: answer once and drop the connection.
            m_buffers.remove(socket);
            // The buffer is removed first so the loop above ends, and no more data from this
            // connection is parsed.
            respond(socket, {400, QByteArrayLiteral("bad request")}, 0);
            return;
        }
        const Request request{read.method, read.target, read.headers, read.body};
        m_requests.append(request);
        // The signal fires before the reply is sent, so a listener sees the request even when its
        // answer is delayed.
        Q_EMIT requestReceived(request.method, request.path);
        handle(socket, request);
    }
}

void FakeOllamaServer::handle(QTcpSocket* socket, const Request& request)
{
    if (request.method == "GET" && request.path == "/api/tags") {
        if (m_tagsAnswer) {
            respond(socket, *m_tagsAnswer, m_tagsDelayMs);
            return;
        }
        QJsonArray models;
        for (const QString& name : m_models)
            models.append(QJsonObject{{QStringLiteral("name"), name}});
        respond(socket, {200, json({{QStringLiteral("models"), models}})}, m_tagsDelayMs);
        return;
    }
    if (request.method == "POST" && request.path == "/api/embeddings") {
        respond(socket, answerEmbeddings(request), m_embeddingDelayMs);
        return;
    }
    if (request.method == "POST" && request.path == "/api/generate") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // The prompt is recorded even when a scripted answer replaces the reply.
        m_generatePrompts.append(body.value(QStringLiteral("prompt")).toString());
        if (m_generateAnswer) {
            respond(socket, *m_generateAnswer, 0);
            return;
        }
        respond(socket,
                {200,
                 json({{QStringLiteral("model"), body.value(QStringLiteral("model"))},
                       {QStringLiteral("response"), m_generateReply},
                       {QStringLiteral("done"), true}})},
                0);
        return;
    }
    // Any other method or path gets 404 with a plain-text body.
    respond(socket, {404, QByteArrayLiteral("404 page not found")}, 0);
}

FakeOllamaServer::Answer FakeOllamaServer::answerEmbeddings(const Request& request)
{
    ++m_embeddingCount;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString prompt = body.value(QStringLiteral("prompt")).toString();
    m_embeddedPrompts.append(prompt);
    // Precedence runs: a scripted failure for this request number, then the blanket answer, then a
    // fixed vector for the prompt, then a model-like or word-count vector. The prompt is recorded
    // in every case.
    if (const auto failure = m_embeddingFailures.constFind(m_embeddingCount); failure != m_embeddingFailures.constEnd())
        return failure.value();
    if (m_embeddingAnswer)
        return *m_embeddingAnswer;
    const QList<double> vector = m_vectors.contains(prompt) ? m_vectors.value(prompt)
        : m_modelLikeVectors                                ? modelLikeVectorFor(prompt)
                                                            : vectorFor(prompt);
    // With model-like mode on, fixed vectors are also written in the shortest form.
    if (m_modelLikeVectors)
        return {200, shortestEmbeddingJson(vector)};
    QJsonArray values;
    for (double v : vector)
        values.append(v);
    return {200, json({{QStringLiteral("embedding"), values}})};
}

void FakeOllamaServer::respond(QTcpSocket* socket, const Answer& answer, int delayMs)
{
    QPointer<QTcpSocket> target(socket);
    // The extra headers and the drip setting are captured now, so changing them while a delayed
    // reply waits has no effect on it. QPointer turns a socket closed during the delay into a
    // no-op.
    auto send = [this, target, answer, extra = m_extraHeaders, dripping = m_dripIntervalMs > 0] {
        if (!target)
            return;
        if (!answer.status) {
            // An answer with no status drops the connection with no reply at all.
            target->abort();
            return;
        }
        QByteArray reply
            = "HTTP/1.1 " + QByteArray::number(*answer.status) + ' ' + reasonPhrase(*answer.status) + "\r\n";
        reply += "Content-Type: application/json; charset=utf-8\r\n";
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        reply += extra;
        reply += "Connection: close\r\n\r\n";
        reply += answer.body;
        if (dripping) {
            drip(target, reply);
            return;
        }
        target->write(reply);
        // This closes after the queued bytes are written, which matches the Connection: close
        // header.
        target->disconnectFromHost();
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}

void FakeOllamaServer::drip(QTcpSocket* socket, const QByteArray& reply)
{
    // The timer lives with the socket: a client that gives up and closes ends the drip.
    auto* timer = new QTimer(socket);
    // The count is shared because the timer callback runs many times and is not mutable.
    auto written = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, reply, written] {
        socket->write(reply.mid(*written, 1));
        ++*written;
        ++m_drippedBytes;
        // For example, a 120-byte reply at 50 ms a byte takes 6 seconds before the socket closes.
        // m_drippedBytes keeps adding across all replies.
        if (*written == reply.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(m_dripIntervalMs);
}

} // namespace quorvi::testing
