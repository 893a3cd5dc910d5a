/*
 * Exercises the model-server client and the embedding engine against FakeOllamaServer and against
 * raw QTcpServer sockets that send malformed, cut-off, oversized or dripping HTTP replies.
 * Availability checks go through the engine and are judged by what they leave in AiState and by
 * whether CoverageCheck finishes. Embedding requests are judged by the error kind passed to the
 * callback and by what EmbeddingStore holds afterwards. Each test builds its own fixture or
 * server, so no state carries from one test to the next.
 */
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <cmath>

#include "AiTestSupport.h"
#include "core/ai/CoverageCheck.h"
#include "core/ai/EmbeddingRequests.h"
#include "core/ai/EmbeddingStore.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// A loopback address where nothing listens.
QUrl closedPort()
{
    // The OS assigns a free loopback port, and the server is closed again at once, so a later
    // connection to that port is normally refused and takes the transport-error path.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

using Answer = FakeOllamaServer::Answer;

} // namespace

// Registers the optional answer with the meta-type system, which QTest::addColumn and QFETCH need
// to carry it through the data rows.
Q_DECLARE_METATYPE(std::optional<FakeOllamaServer::Answer>)

class TestModelServerClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { useBerlinTimeAndEnglish(); }

    // An empty answer means the fake builds its own tags reply from the models column. Otherwise
    // that status and body replace it. "coverage" means CoverageCheck::finished fires once.
    // "hasEmbeddings" is checked only in rows without a coverage check. For example, a chat model
    // beside another embedding family still counts as available but starts no coverage check.
    void settingsTest_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<std::optional<Answer>>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("hasEmbeddings");
        QTest::addColumn<bool>("coverage");
        const QStringList both{"nomic-embed-text:latest", "llama3.2:3b"};
        const std::optional<Answer> none;
        QTest::newRow("both models") << both << none << false << true << true << true;
        QTest::newRow("other tags of both families")
            << QStringList{"llama3.2:1b", "nomic-embed-text:v1.5"} << none << false << true << true << true;
        QTest::newRow("chat model and another embedding family")
            << QStringList{"llama3.2:3b", "mxbai-embed-large:latest"} << none << false << true << true << false;
        QTest::newRow("no models") << QStringList() << none << false << true << true << false;
        QTest::newRow("200, empty body") << both << std::optional(Answer{200, ""}) << false << true << true << false;
        QTest::newRow("200, not JSON") << both << std::optional(Answer{200, "<html>"}) << false << true << true
                                       << false;
        QTest::newRow("200, top level a list")
            << both << std::optional(Answer{200, "[{\"name\":\"llama3.2:3b\"}]"}) << false << true << true << false;
        QTest::newRow("200, a model that is not an object")
            << both << std::optional(Answer{200, "{\"models\":[\"llama3.2:3b\",\"nomic-embed-text\"]}"}) << false
            << true << true << false;
        QTest::newRow("404 keeps hasEmbeddings")
            << both << std::optional(Answer{404, "not found"}) << false << false << true << false;
        QTest::newRow("refused clears hasEmbeddings") << both << none << true << false << false << false;
    }
    void settingsTest()
    {
        QFETCH(QStringList, models);
        QFETCH(std::optional<Answer>, answer);
        QFETCH(bool, refused);
        QFETCH(bool, available);
        QFETCH(bool, hasEmbeddings);
        QFETCH(bool, coverage);
        EngineFixture f;
        f.server.setModels(models);
        f.server.setTagsAnswer(answer);
        // Rows that are not refused pass an empty URL and then expect their requests at f.server.
        f.makeModel(refused ? closedPort() : QUrl());
        // Starting with hasEmbeddings set makes it visible when a row clears it, as the refused
        // row does.
        f.aiState().setHasEmbeddings(true);
        if (refused)
            f.aiState().setOllamaAvailable(true);
        QSignalSpy checked(&f.engine().coverageCheck(), &CoverageCheck::finished);
        QSignalSpy changes(&f.aiState(), &AiState::changed);

        // The client's own network manager is found as its child; its finished count covers
        // replies that failed or were refused as well as those that succeeded.
        QSignalSpy replies(f.engine().client().findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        f.engine().checkOllamaAvailability();
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 0, kWorkTimeoutMs);
        } else {
            // Every tags reply handled: the model check follows a 200 only.
            QTRY_COMPARE_WITH_TIMEOUT(replies.count(), available ? 2 : 1, kWorkTimeoutMs);
            // The server-side count must match the client-side count, so no tags request went
            // unanswered and none was retried.
            QCOMPARE(f.server.requestCount("/api/tags"), available ? 2 : 1);
        }
        QCOMPARE(f.aiState().ollamaAvailable(), available);
        if (coverage)
            QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, kWorkTimeoutMs);
        else
            QCOMPARE(checked.count(), 0);
        if (!coverage) // a coverage check would have decided it; otherwise it is untouched
            QCOMPARE(f.aiState().hasEmbeddings(), hasEmbeddings);
        // Tags requests carry no body, including the second one made for the model check.
        for (const auto& r : f.server.requests())
            QVERIFY(r.body.isEmpty());
    }

    // The probe must set only availability: a 500 counts as unavailable like a refused connection,
    // and none of the rows may start a coverage check or clear hasEmbeddings.
    void startupProbeSetsOnlyAvailability_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("available");
        QTest::newRow("200") << 200 << false << true;
        QTest::newRow("500") << 500 << false << false;
        QTest::newRow("refused") << 0 << true << false;
    }
    void startupProbeSetsOnlyAvailability()
    {
        QFETCH(int, status);
        QFETCH(bool, refused);
        QFETCH(bool, available);
        EngineFixture f;
        f.server.setTagsAnswer(
            Answer{status, "{\"models\":[{\"name\":\"llama3.2:3b\"},{\"name\":\"nomic-embed-text\"}]}"});
        f.makeModel(refused ? closedPort() : QUrl());
        f.aiState().setHasEmbeddings(true);
        // Starting with the opposite of the expected value makes each row prove that the probe
        // wrote the flag.
        f.aiState().setOllamaAvailable(!available);
        QSignalSpy checked(&f.engine().coverageCheck(), &CoverageCheck::finished);
        QSignalSpy replies(f.engine().client().findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        f.engine().probeOllamaAvailability();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, kWorkTimeoutMs);
        QCOMPARE(f.aiState().ollamaAvailable(), available);
        QCOMPARE(f.server.requestCount("/api/tags"), refused ? 0 : 1);
        QCOMPARE(checked.count(), 0);
        QVERIFY(f.aiState().hasEmbeddings());
    }

    // The document and question paths share some outcomes and differ on others. A 200 whose body
    // holds an error object is neither an error nor stored for a document, but the question gets
    // cannotParseResponse. A 404 is badServerResponse for both, and a body that is not a JSON
    // object or array is invalidJson for both. An empty vector is stored as a valid embedding.
    void embeddingsReplies_data()
    {
        QTest::addColumn<std::optional<Answer>>("answer");
        QTest::addColumn<int>("documentError"); // -1 none, else OllamaError::Kind
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("questionError");
        const int bad = int(OllamaError::Kind::badServerResponse);
        const int parse = int(OllamaError::Kind::cannotParseResponse);
        const int json = int(OllamaError::Kind::invalidJson);
        QTest::newRow("vector") << std::optional<Answer>() << -1 << true << -1;
        QTest::newRow("an empty vector counts") << std::optional(Answer{200, "{\"embedding\":[]}"}) << -1 << true << -1;
        QTest::newRow("404 with an error object")
            << std::optional(Answer{404, "{\"error\":\"model not found\"}"}) << bad << false << bad;
        QTest::newRow("200 with an error object")
            << std::optional(Answer{200, "{\"error\":\"model not found\"}"}) << -1 << false << parse;
        QTest::newRow("text in the vector")
            << std::optional(Answer{200, "{\"embedding\":[1,\"2\"]}"}) << -1 << false << parse;
        QTest::newRow("top level a list") << std::optional(Answer{200, "[1,2]"}) << -1 << false << parse;
        QTest::newRow("plain value") << std::optional(Answer{200, "5"}) << json << false << json;
        QTest::newRow("not JSON") << std::optional(Answer{200, "oops"}) << json << false << json;
        const int transport = int(OllamaError::Kind::transport);
        QTest::newRow("connection dropped")
            << std::optional(Answer{std::nullopt, ""}) << transport << false << transport;
    }
    void embeddingsReplies()
    {
        QFETCH(std::optional<Answer>, answer);
        QFETCH(int, documentError);
        QFETCH(bool, stored);
        QFETCH(int, questionError);
        EngineFixture f;
        f.server.setEmbeddingAnswer(answer);
        f.makeModel();
        // A fixed visit time lets the stored element's timestamp be compared exactly.
        const Timestamp visit = Timestamp::fromUnixSeconds(1.7e9);

        // The outer optional records that the callback ran, and the inner one holds its error, so
        // "ran without error" can be told apart from "has not run yet".
        std::optional<std::optional<OllamaError>> documentResult;
        f.engine().generateEmbeddingForText("Website: a.com. Full URL: https://a.com/.", visit, "ENTRY", this,
                                            [&](const std::optional<OllamaError>& e) { documentResult = e; });
        QTRY_VERIFY_WITH_TIMEOUT(documentResult.has_value(), kWorkTimeoutMs);
        QCOMPARE(documentResult->has_value() ? int((*documentResult)->kind) : -1, documentError);
        const QList<EmbeddingData> all = f.engine().store().getStoredEmbeddings();
        QCOMPARE(all.size(), stored ? 1 : 0);
        if (stored) {
            QCOMPARE(all[0].id, QStringLiteral("ENTRY"));
            QCOMPARE(all[0].text, QStringLiteral("Website: a.com. Full URL: https://a.com/."));
            QCOMPARE(all[0].timestamp, visit);
            // Without an answer the fake sends its default 768-value vector. The only row with an
            // answer that stores anything is the empty vector, which has size 0.
            QCOMPARE(all[0].embedding.size(), answer ? 0 : 768);
        }

        std::optional<int> questionResult;
        generateQueryEmbedding(f.engine().client(), "what did I read", this,
                               [&](const std::optional<OllamaError>& e, const QList<double>& v) {
                                   questionResult = e ? int(e->kind) : -1;
                                   // The exact vector is known only when the fake builds the reply
                                   // itself.
                                   if (!e && !answer)
                                       QCOMPARE(v, FakeOllamaServer::vectorFor("what did I read"));
                               });
        QTRY_VERIFY_WITH_TIMEOUT(questionResult.has_value(), kWorkTimeoutMs);
        QCOMPARE(*questionResult, questionError);

        // Request conventions: JSON body with the model and the text, JSON content type.
        const auto request = f.server.requests().first();
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("model").toString(), QStringLiteral("nomic-embed-text:latest"));
        QCOMPARE(body.value("prompt").toString(), QStringLiteral("Website: a.com. Full URL: https://a.com/."));
        QCOMPARE(body.size(), 2);
    }

    // A real model server writes each single-precision value widened to double in full, up
    // to 20 characters a value: every one is read back as exactly the double that was meant.
    void modelLikeVectorsAreReadExactly()
    {
        FakeOllamaServer server;
        server.setModelLikeVectors(true);
        QVERIFY(server.listen());
        OllamaClient client(server.baseUrl());
        QList<QList<double>> vectors;
        for (const QString& prompt : {QStringLiteral("Website: a.com. Full URL: https://a.com/."),
                                      QStringLiteral("what did I read"), QString()}) {
            std::optional<OllamaClient::EmbeddingResult> result;
            client.embed(prompt, this, [&](const OllamaClient::EmbeddingResult& r) { result = r; });
            QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
            QVERIFY(!result->error);
            QVERIFY(result->vector);
            const QList<double>& v = *result->vector;
            QCOMPARE(v, FakeOllamaServer::modelLikeVectorFor(prompt));
            double squares = 0;
            for (double x : v) {
                QCOMPARE(double(float(x)), x);
                squares += x * x;
            }
            QVERIFY2(std::abs(std::sqrt(squares) - 1.0) < 0.1, qPrintable(QString::number(std::sqrt(squares))));
            QVERIFY(!vectors.contains(v));
            vectors << v;
        }
    }

    // A redirect is an answer like any other status: nothing is sent anywhere else.
    void redirectsAreNotFollowed()
    {
        EngineFixture f;
        FakeOllamaServer elsewhere;
        QVERIFY(elsewhere.listen());
        f.server.setExtraHeaders("Location: " + elsewhere.baseUrl().toEncoded() + "/api/tags\r\n");
        f.server.setTagsAnswer(Answer{302, ""});
        f.server.setEmbeddingAnswer(Answer{307, ""});
        f.makeModel();
        f.aiState().setHasEmbeddings(true);
        f.aiState().setOllamaAvailable(true);
        f.engine().checkOllamaAvailability();
        QTRY_VERIFY_WITH_TIMEOUT(!f.aiState().ollamaAvailable(), kWorkTimeoutMs);
        QVERIFY(f.aiState().hasEmbeddings());

        std::optional<std::optional<OllamaError>> result;
        f.engine().generateEmbeddingForText("x", Timestamp(), "E", this,
                                            [&](const std::optional<OllamaError>& e) { result = e; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
        QVERIFY(result->has_value());
        QCOMPARE((*result)->kind, OllamaError::Kind::badServerResponse);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // A reply larger than the limit is broken off and refused, whether its length is
    // announced or it just keeps coming.
    void oversizedRepliesAreRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("with Content-Length") << true;
        QTest::newRow("streamed without a length") << false;
    }
    void oversizedRepliesAreRefused()
    {
        QFETCH(bool, announced);
        QByteArray body = "{\"embedding\":[1";
        while (body.size() < 200000)
            body += ",1";
        body += "]}";
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The socket writes the whole reply and never closes. Without a Content-Length, only the
        // size limit can end the read.
        connect(&server, &QTcpServer::newConnection, this, [&server, &body, announced] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &body, announced] {
                    socket->readAll();
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                    if (announced)
                        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                    socket->write(head + "\r\n" + body); // and the connection stays open
                });
            }
        });
        OllamaClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())));
        client.setMaxReplyBytes(4096);
        std::optional<OllamaClient::EmbeddingResult> result;
        client.embed("x", this, [&](const OllamaClient::EmbeddingResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
        QVERIFY(result->error.has_value());
        QCOMPARE(result->error->kind, OllamaError::Kind::badServerResponse);
        QVERIFY(!result->vector);

        // The same reply within the limit reads as usual.
        client.setMaxReplyBytes(OllamaClient::kDefaultMaxReplyBytes);
        // Only the announced case is read again: without a length, and with the connection held
        // open, the reply has no end to read up to.
        if (announced) {
            result.reset();
            client.embed("x", this, [&](const OllamaClient::EmbeddingResult& r) { result = r; });
            QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
            QVERIFY(!result->error);
            QVERIFY(result->vector->size() > 90000);
        }
    }

    // A reply that trickles in byte by byte never resets the deadline of its request.
    void drippingRepliesEndAtTheDeadline_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("tags") << "/api/tags";
        QTest::newRow("embeddings") << "/api/embeddings";
        QTest::newRow("generate") << "/api/generate";
    }
    void drippingRepliesEndAtTheDeadline()
    {
        QFETCH(QString, path);
        FakeOllamaServer server;
        QVERIFY(server.listen());
        // Far more bytes than can drip out before the deadline.
        server.setGenerateReply(QString(4000, u'x'));
        server.setDripIntervalMs(20);
        OllamaClient client(server.baseUrl());
        client.setDeadlineMs(300);
        std::optional<OllamaReply> reply;
        const auto done = [&](const OllamaReply& r) { reply = r; };
        if (path == "/api/tags")
            client.getTags(this, done);
        else
            client.postJson(path, {{"model", "m"}, {"prompt", "p"}}, this, done);
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), kWorkTimeoutMs);
        QVERIFY(reply->error.has_value());
        QCOMPARE(reply->error->kind, OllamaError::Kind::transport);
        QVERIFY(server.drippedBytes() > 0);
    }

    // A reply whose connection breaks off after the status line failed in transport.
    void replyCutOffAfterItsStatusIsATransportError()
    {
        QTcpServer cutting;
        QVERIFY(cutting.listen(QHostAddress::LocalHost));
        connect(&cutting, &QTcpServer::newConnection, this, [&cutting] {
            while (QTcpSocket* socket = cutting.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"models\":");
                    socket->disconnectFromHost();
                });
            }
        });
        EngineFixture f;
        f.makeModel(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(cutting.serverPort())));
        f.aiState().setHasEmbeddings(true);
        f.aiState().setOllamaAvailable(true);
        QSignalSpy changes(&f.aiState(), &AiState::changed);
        f.engine().checkOllamaAvailability();
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 0, kWorkTimeoutMs);
        QVERIFY(!f.aiState().ollamaAvailable());
        QVERIFY(!f.aiState().hasEmbeddings());
    }

    // A refused connection gives the transport kind with a non-empty description.
    void transportErrorIsReported()
    {
        EngineFixture f;
        f.makeModel(closedPort());
        std::optional<std::optional<OllamaError>> result;
        f.engine().generateEmbeddingForText("x", Timestamp(), "E", this,
                                            [&](const std::optional<OllamaError>& e) { result = e; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
        QVERIFY(result->has_value());
        QCOMPARE((*result)->kind, OllamaError::Kind::transport);
        QVERIFY(!(*result)->description.isEmpty());
    }

    // The callback's context object is destroyed before the 100 ms delayed reply arrives, and the
    // model is reset after it. The reply that follows must not reach the callback.
    void replyAfterTheWindowIsGoneIsDropped()
    {
        EngineFixture f;
        f.server.setEmbeddingDelay(100);
        f.makeModel();
        bool called = false;
        {
            QObject context;
            f.engine().generateEmbeddingForText("x", Timestamp(), "E", &context,
                                                [&](const std::optional<OllamaError>&) { called = true; });
        }
        f.model.reset();
        // A request sent later with the same delay has its answer: the first one's is due too.
        OllamaClient later(f.server.baseUrl());
        bool laterDone = false;
        later.embed("y", this, [&](const OllamaClient::EmbeddingResult&) { laterDone = true; });
        QTRY_VERIFY_WITH_TIMEOUT(laterDone, kWorkTimeoutMs);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestModelServerClient)
#include "tst_model_server_client.moc"
