/*
 * Runs a small HTTP server on the loopback interface that answers a PKCE sign-in flow for tests.
 * The authorize page mints a one-time code tied to a code challenge. The token endpoint trades
 * that code, or a refresh token, for a new session. The user and logout endpoints check bearer
 * access tokens. Incoming bytes are buffered per socket until a whole request is parsed; each
 * request is then recorded, signalled and handled. Its reply can be delayed, held back until
 * release() for its path, or dripped out byte by byte. Failures queued with failNext for a path
 * take precedence over normal handling, and all issued codes and tokens live in shared maps
 * numbered by one serial counter.
 */
#include "fakes/FakeAuthBackend.h"

#include "fakes/HttpRequestReader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace quorvi::testing {

namespace {
// Largest request body the parser accepts: 1 << 20 = 1,048,576 bytes.
constexpr qsizetype kMaxBody = 1 << 20;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray grantError(const QString& description)
{
    return json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                 {QStringLiteral("error_description"), description}});
}

// Hashes the verifier's Latin-1 bytes with SHA-256 and encodes them as unpadded base64url; a token
// exchange succeeds only if this equals the challenge stored by approve().
QString challengeOf(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds tokens as prefix-serial-eight hex digits, zero-padded; for example, serial 3 with prefix
// "access" gives "access-3-" and then eight hex digits. The random part makes tokens differ even
// at the same serial.
QString token(const char* prefix, int serial)
{
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(prefix))
        .arg(serial)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Applied to the email and to the link target before they are placed in the HTML page.
QByteArray htmlEscape(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}
} // namespace

FakeAuthBackend::FakeAuthBackend(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Default user object, sent as is by /auth/v1/user and embedded in every issued session.
    user = {
        {QStringLiteral("id"), QStringLiteral("3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b")},
        {QStringLiteral("email"), QStringLiteral("ada@example.org")},
        {QStringLiteral("created_at"), QStringLiteral("2024-01-02T03:04:05Z")},
        {QStringLiteral("last_sign_in_at"), QStringLiteral("2024-05-06T07:08:09Z")},
        {QStringLiteral("user_metadata"), QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}}}};
    serveConnections(m_server, this, &m_buffers, [this](QTcpSocket* socket) { onReadyRead(socket); });
}

FakeAuthBackend::~FakeAuthBackend() = default;

// Binds to loopback only; port 0 lets the system pick a free port, which port() then reports.
bool FakeAuthBackend::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool FakeAuthBackend::isListening() const
{
    return m_server->isListening();
}

quint16 FakeAuthBackend::port() const
{
    return m_server->serverPort();
}

QString FakeAuthBackend::projectUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Each call advances the shared serial and maps a new code to the challenge. The code is
// single-use, since the PKCE exchange removes it.
QString FakeAuthBackend::approve(const QString& codeChallenge)
{
    const QString code = token("code", ++m_serial);
    m_codes.insert(code, codeChallenge);
    return code;
}

// Queues the failure `times` times but at least once, so times 0 still fails the next request;
// each matching request in handle() consumes one entry, in order.
void FakeAuthBackend::failNext(const QByteArray& path, Failure failure)
{
    for (int i = 0; i < std::max(failure.times, 1); ++i)
        m_failures[path].append(failure);
}

// Clears every access and refresh token; codes that are not yet exchanged stay valid.
void FakeAuthBackend::revokeAll()
{
    m_accessTokens.clear();
    m_refreshTokens.clear();
}

// Matches the path with any query string removed. Requests rejected as invalid are never recorded,
// so they are not counted.
int FakeAuthBackend::count(const QByteArray& path) const
{
    int n = 0;
    for (const Request& r : m_requests)
        n += r.target.split('?').value(0) == path ? 1 : 0;
    return n;
}

void FakeAuthBackend::onReadyRead(QTcpSocket* socket)
{
    // Bytes accumulate per socket until takeHttpRequest sees a whole request; an incomplete one
    // keeps its buffer for the next readyRead.
    m_buffers[socket] += socket->readAll();
    const auto found = m_buffers.find(socket);
    if (found == m_buffers.end())
        return;
    HttpRequest read;
    const HttpReadResult result = takeHttpRequest(*found, kMaxBody, read);
    if (result == HttpReadResult::incomplete)
        return;
    // The buffer is dropped once a request is complete or invalid, and an invalid one is answered
    // 400 without being recorded or signalled.
    m_buffers.remove(socket);
    if (result == HttpReadResult::invalid) {
        send(socket, {400, QByteArrayLiteral("{\"error\":\"bad request\"}")});
        return;
    }
    const Request request{read.method, read.target, read.headers, read.body};
    m_requests.append(request);
    Q_EMIT requestReceived(request.method, request.target);
    Reply reply = handle(request);
    const QByteArray path = request.target.split('?').value(0);
    // A per-path delay from m_delays is added on top of any delay the reply already carries.
    reply.delayMs += m_delays.value(path, 0);
    // While a path is held, the reply is stored as a closure. The QPointer makes it skip sockets
    // deleted in the meantime.
    if (const auto held = m_held.find(path); held != m_held.end()) {
        held->append([this, target = QPointer<QTcpSocket>(socket), reply] {
            if (target)
                send(target, reply);
        });
        return;
    }
    send(socket, reply);
}

void FakeAuthBackend::release(const QByteArray& path)
{
    // Answers held replies in arrival order. take() removes the entry, so later requests on the
    // path are answered at once again.
    for (const std::function<void()>& answer : m_held.take(path))
        answer();
}

// One serial numbers both tokens, and both become valid. expires_at is the current wall-clock
// second plus expiresIn.
QJsonObject FakeAuthBackend::issueSession()
{
    ++m_serial;
    const QString access = token("access", m_serial);
    const QString refresh = token("refresh", m_serial);
    m_accessTokens.insert(access, true);
    m_refreshTokens.insert(refresh, true);
    return {{QStringLiteral("access_token"), access},
            {QStringLiteral("token_type"), QStringLiteral("bearer")},
            {QStringLiteral("expires_in"), expiresIn},
            {QStringLiteral("expires_at"), QDateTime::currentSecsSinceEpoch() + expiresIn},
            {QStringLiteral("refresh_token"), refresh},
            {QStringLiteral("user"), user}};
}

FakeAuthBackend::Reply FakeAuthBackend::handle(const Request& request)
{
    // The order of checks decides precedence. Scripted failures come first, even before the API
    // key. The authorize page needs no key, every later endpoint does, and anything unmatched gets
    // 404.
    const QUrl url(QString::fromUtf8(request.target));
    const QByteArray path = url.path().toUtf8();
    const QUrlQuery query(url);

    if (auto failures = m_failures.find(path); failures != m_failures.end() && !failures->isEmpty()) {
        const Failure failure = failures->takeFirst();
        return {failure.status, failure.body, QByteArrayLiteral("application/json"), failure.delayMs, failure.dripMs};
    }

    if (request.method == "GET" && path == "/auth/v1/authorize") {
        const QString challenge = query.queryItemValue(QStringLiteral("code_challenge"));
        const QString redirect = query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
        // The provider must be google, the method exactly lowercase "s256", and the challenge and
        // redirect non-empty.
        if (query.queryItemValue(QStringLiteral("provider")) != QStringLiteral("google") || challenge.isEmpty()
            || query.queryItemValue(QStringLiteral("code_challenge_method")) != QStringLiteral("s256")
            || redirect.isEmpty())
            return {400, QByteArrayLiteral("{\"error\":\"missing sign-in parameters\"}")};
        // The code is joined with "&" if the redirect already has a query, otherwise with "?".
        const QString target = redirect
            + (redirect.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
            + QStringLiteral("code=") + approve(challenge);
        QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Local test sign-in</title>"
                          "<style>body{font-family:sans-serif;text-align:center;padding:60px;color:#222}"
                          "a.button{display:inline-block;padding:12px 28px;background:#1a73e8;color:#fff;"
                          "border-radius:8px;text-decoration:none;font-size:16px}</style></head><body>"
                          "<h1>Local test sign-in</h1><p>This page comes from the stand-in sign-in backend on this "
                          "computer. No real account is involved.</p><p>Sign in as <b>";
        page += htmlEscape(user.value(QStringLiteral("email")).toString());
        // The Approve link carries the redirect target with the new code, so following it
        // completes the sign-in without any account.
        page += "</b>?</p><p><a class=\"button\" id=\"approve\" href=\"";
        page += htmlEscape(target);
        page += "\">Approve</a></p></body></html>";
        return {200, page, QByteArrayLiteral("text/html; charset=utf-8")};
    }

    if (request.headers.value("apikey") != anonKey.toUtf8())
        return {401, QByteArrayLiteral("{\"message\":\"Invalid API key\"}")};

    // A missing or non-JSON body gives an empty object, so its fields read as empty strings and
    // fail the lookups below.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "POST" && path == "/auth/v1/token") {
        const QString grant = query.queryItemValue(QStringLiteral("grant_type"));
        if (grant == QStringLiteral("pkce")) {
            const QString code = body.value(QStringLiteral("auth_code")).toString();
            const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
            const auto found = m_codes.constFind(code);
            if (found == m_codes.constEnd())
                return {400, grantError(QStringLiteral("invalid flow state, no valid flow state found"))};
            const QString challenge = *found;
            // The code is removed before the verifier is compared, so a wrong verifier uses it up
            // and a retry gets "invalid flow state".
            m_codes.remove(code);
            if (challengeOf(verifier) != challenge)
                return {400,
                        grantError(QStringLiteral("code challenge does not match previously saved code verifier"))};
            return {200, json(issueSession())};
        }
        if (grant == QStringLiteral("refresh_token")) {
            const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
            // Unknown tokens read as false. A used refresh token is removed, so each one works
            // once and is replaced by the new session's.
            if (!m_refreshTokens.value(refresh))
                return {400, grantError(QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"))};
            m_refreshTokens.remove(refresh);
            return {200, json(issueSession())};
        }
        return {400, grantError(QStringLiteral("unsupported grant type"))};
    }

    const QByteArray authorization = request.headers.value("authorization");
    // Only a header starting exactly with "Bearer " gives a token; mid(7) skips those seven
    // characters.
    const QString bearer = authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.mid(7)) : QString();
    if (request.method == "GET" && path == "/auth/v1/user") {
        if (!m_accessTokens.value(bearer))
            return {401, QByteArrayLiteral("{\"msg\":\"invalid JWT\"}")};
        return {200, json(user)};
    }
    if (request.method == "POST" && path == "/auth/v1/logout") {
        if (!m_accessTokens.value(bearer))
            return {401, QByteArrayLiteral("{\"msg\":\"invalid JWT\"}")};
        // Global scope revokes every token; otherwise only this access token goes, and the
        // session's refresh token stays valid.
        if (query.queryItemValue(QStringLiteral("scope")) == QStringLiteral("global"))
            revokeAll();
        else
            m_accessTokens.remove(bearer);
        return {204, {}};
    }
    return {404, QByteArrayLiteral("{\"error\":\"not found\"}")};
}

void FakeAuthBackend::send(QTcpSocket* socket, const Reply& reply)
{
    QPointer<QTcpSocket> target(socket);
    auto write = [target, reply] {
        if (!target)
            return;
        // A reply without a status closes the connection without any response.
        if (!reply.status) {
            target->abort();
            return;
        }
        // The reason phrase is always "Status". Content-Length covers the whole body even when it
        // is dripped.
        QByteArray text = "HTTP/1.1 " + QByteArray::number(*reply.status) + " Status\r\n";
        text += "Content-Type: " + reply.contentType + "\r\n";
        text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        text += "Connection: close\r\n\r\n";
        // Headers go out at once, then one body byte per timer tick. The timer is parented to the
        // socket, so it dies with it. For a three-byte body, ticks 1 to 3 send the bytes and tick
        // 4 stops and disconnects.
        if (reply.dripMs > 0) {
            target->write(text);
            auto* drip = new QTimer(target);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, target, [target, drip, sent, body = reply.body] {
                if (*sent >= body.size()) {
                    drip->stop();
                    target->disconnectFromHost();
                    return;
                }
                target->write(body.mid((*sent)++, 1));
            });
            drip->start(reply.dripMs);
            return;
        }
        text += reply.body;
        target->write(text);
        target->disconnectFromHost();
    };
    // A delay runs first, and dripping, if any, starts after it. The backend is the timer's
    // context, so the write is dropped if the backend is destroyed first.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, write);
    else
        write();
}

} // namespace quorvi::testing
