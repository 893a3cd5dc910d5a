#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace quorvi::testing {

// A stand-in for the hosted backend's authentication API on 127.0.0.1, speaking the calls
// the program makes under /auth/v1:
//  - GET /authorize?provider=google&redirect_to=..&code_challenge=..&code_challenge_method=s256:
//    keeps the challenge and serves a small approval page whose button sends the browser
//    to redirect_to with a fresh code;
//  - POST /token?grant_type=pkce {"auth_code","code_verifier"}: a session when the code is
//    known and S256(verifier) equals its challenge, each code once;
//  - POST /token?grant_type=refresh_token {"refresh_token"}: a new pair; a refresh token
//    works once;
//  - GET /user with the bearer token; POST /logout?scope=global with the bearer token ends
//    every session of the user.
// Every call but /authorize must carry the expected "apikey". Failures can be scripted.
class FakeAuthBackend : public QObject {
    Q_OBJECT
public:
    struct Failure {
        std::optional<int> status = 500; // none: the connection is dropped without a reply
        QByteArray body = QByteArrayLiteral("{\"error\":\"server_error\",\"error_description\":\"scripted failure\"}");
        int delayMs = 0;
        int dripMs = 0; // > 0: the body comes one byte at a time, this far apart
        int times = 1;  // how many calls in a row fail (the network layer retries a dropped one)
    };
    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    explicit FakeAuthBackend(QObject* parent = nullptr);
    ~FakeAuthBackend() override;

    bool listen(quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    // The project URL to configure the program with ("http://127.0.0.1:<port>").
    QString projectUrl() const;

    QString anonKey = QStringLiteral("fake-anon-key");
    // The user every session belongs to.
    QJsonObject user;
    // The lifetime of issued access tokens.
    int expiresIn = 3600;

    // A code for a challenge, as the approval page would give one.
    QString approve(const QString& codeChallenge);
    // The next calls to the path (e.g. "/auth/v1/token") fail as scripted.
    void failNext(const QByteArray& path, Failure failure);
    // Every call to the path waits this long before answering.
    void setDelay(const QByteArray& path, int ms) { m_delays.insert(path, ms); }
    // Calls to the path are answered only once it is released (a backend call in flight for
    // as long as a test needs); release() answers those held so far, in order.
    void hold(const QByteArray& path) { m_held.insert(path, {}); }
    void release(const QByteArray& path);
    // Makes every token of the user invalid (signed out elsewhere).
    void revokeAll();

    QList<Request> requests() const { return m_requests; }
    int count(const QByteArray& path) const;
    bool isValidAccessToken(const QString& token) const { return m_accessTokens.contains(token); }

Q_SIGNALS:
    void requestReceived(const QByteArray& method, const QByteArray& target);

private:
    struct Reply {
        std::optional<int> status;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("application/json");
        int delayMs = 0;
        int dripMs = 0;
    };
    void onReadyRead(QTcpSocket* socket);
    Reply handle(const Request& request);
    QJsonObject issueSession();
    void send(QTcpSocket* socket, const Reply& reply);

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, QString> m_codes;      // code -> challenge
    QHash<QString, bool> m_accessTokens;  // valid access tokens
    QHash<QString, bool> m_refreshTokens; // valid refresh tokens
    QHash<QByteArray, QList<Failure>> m_failures;
    QHash<QByteArray, int> m_delays;
    QHash<QByteArray, QList<std::function<void()>>> m_held; // path -> answers to send on release
    QList<Request> m_requests;
    int m_serial = 0;
};

} // namespace quorvi::testing
