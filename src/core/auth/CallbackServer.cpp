#include "core/auth/CallbackServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/platform/Console.h"

namespace quorvi {

const QByteArray CallbackServer::successPage
    = QByteArrayLiteral("HTTP/1.1 200 OK\n"
                        "Content-Type: text/html\n"
                        "\n"
                        "<!DOCTYPE html>\n"
                        "<html>\n"
                        "<head>\n"
                        "    <title>Authentication Successful</title>\n"
                        "    <style>\n"
                        "        body { font-family: Arial, sans-serif; text-align: center; padding: 50px; }\n"
                        "        .success { color: #4CAF50; }\n"
                        "    </style>\n"
                        "</head>\n"
                        "<body>\n"
                        "    <h1 class=\"success\">\xE2\x9C\x85 Authentication Successful!</h1>\n"
                        "                    <p>You can now close this window and return to the Quorvi app.</p>\n"
                        "</body>\n"
                        "</html>");

const QByteArray CallbackServer::failurePage
    = QByteArrayLiteral("HTTP/1.1 200 OK\n"
                        "Content-Type: text/html; charset=utf-8\n"
                        "\n"
                        "<!DOCTYPE html>\n"
                        "<html>\n"
                        "<head>\n"
                        "    <title>Sign-in Not Completed</title>\n"
                        "    <style>\n"
                        "        body { font-family: Arial, sans-serif; text-align: center; padding: 50px; }\n"
                        "        .failure { color: #D32F2F; }\n"
                        "    </style>\n"
                        "</head>\n"
                        "<body>\n"
                        "    <h1 class=\"failure\">The sign-in did not complete</h1>\n"
                        "    <p>Return to the Quorvi app to see why and to try again.</p>\n"
                        "</body>\n"
                        "</html>");

const QByteArray CallbackServer::notFoundReply = QByteArrayLiteral(
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found");

namespace {
const char* kSocketBuffer = "quorviRequest";
const char* kAnswered = "quorviAnswered";
const char* kTrailing = "quorviTrailing";
const QString kIdleTimer = QStringLiteral("idleLimit");
const QString kAnswerTimer = QStringLiteral("answerLimit");

// Sends a reply and closes the connection once it is written; a connection answered
// before keeps its first reply.
void sendReply(QTcpSocket* socket, const QByteArray& reply)
{
    if (socket->property(kAnswered).toBool())
        return;
    socket->setProperty(kAnswered, true);
    socket->write(reply);
    socket->disconnectFromHost();
}

// A connection still open whose reply has not been sent.
bool awaitsReply(const QTcpSocket* socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState && !socket->property(kAnswered).toBool();
}

// Reads and drops what the connection has sent after its request; one that keeps sending
// is closed.
void discardTrailing(QTcpSocket* socket)
{
    qint64 trailing = socket->property(kTrailing).toLongLong();
    char sink[4096];
    while (socket->bytesAvailable() > 0) {
        const qint64 read = socket->read(sink, sizeof sink);
        if (read <= 0)
            break;
        trailing += read;
    }
    socket->setProperty(kTrailing, trailing);
    if (trailing > CallbackServer::kMaxTrailingBytes)
        socket->abort();
}

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}
} // namespace

CallbackServer::CallbackServer(OnCallback onCallback, quint16 port, QObject* parent)
    : QObject(parent)
    , m_onCallback(std::move(onCallback))
    , m_port(port)
{
}

CallbackServer::~CallbackServer()
{
    stop();
    // Callbacks still waiting their turn belong to a sign-in this listener no longer serves.
    answerWaiting([](const QUrl&) { return failurePage; });
}

bool CallbackServer::start()
{
    if (!m_servers.isEmpty())
        return true;
    m_startError.clear();
    quint16 port = m_port;
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto* server = new QTcpServer(this);
        if (!server->listen(address, port)) {
            const bool noIpv6 = address.protocol() == QAbstractSocket::IPv6Protocol
                && (server->serverError() == QAbstractSocket::UnsupportedSocketOperationError
                    || server->serverError() == QAbstractSocket::SocketAddressNotAvailableError);
            if (!noIpv6) {
                platform::printLine(QStringLiteral("Failed to start callback server: ") + server->errorString());
                if (m_startError.isEmpty())
                    m_startError = server->errorString();
            }
            delete server;
            continue;
        }
        port = server->serverPort(); // both addresses on the same port, also when it was picked
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
        m_servers.append(server);
    }
    // The IPv4 loopback address is the one every browser reaches "localhost" on: without
    // it another program may take the redirect, so the IPv6 one alone does not count.
    const bool haveIpv4 = std::any_of(m_servers.cbegin(), m_servers.cend(), [](const QTcpServer* server) {
        return server->serverAddress().protocol() == QAbstractSocket::IPv4Protocol;
    });
    if (!haveIpv4) {
        stop();
        if (m_startError.isEmpty())
            m_startError = QStringLiteral("The loopback address could not be bound.");
        return false;
    }
    return true;
}

void CallbackServer::stop()
{
    for (QTcpServer* server : std::as_const(m_servers)) {
        server->close();
        server->deleteLater();
    }
    m_servers.clear();
}

bool CallbackServer::isListening() const
{
    return !m_servers.isEmpty();
}

quint16 CallbackServer::port() const
{
    return m_servers.isEmpty() ? 0 : m_servers.first()->serverPort();
}

int CallbackServer::openConnections() const
{
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : m_connections)
        open += socket ? 1 : 0;
    return open;
}

int CallbackServer::waitingCallbacks() const
{
    return int(std::count_if(m_waiting.cbegin(), m_waiting.cend(),
                             [](const Waiting& waiting) { return awaitsReply(waiting.socket); }));
}

void CallbackServer::accept(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // A bounded number of connections: the oldest gives way, so idle connections can
        // neither use up the process's descriptors nor keep the browser's redirect out.
        m_connections.removeIf([](const QPointer<QTcpSocket>& open) { return open.isNull(); });
        while (m_connections.size() >= kMaxConnections) {
            // The oldest that is still silent; one whose reply is on its way only when all are,
            // and a callback waiting its turn only when all of them wait.
            qsizetype victim = -1;
            qsizetype replied = -1;
            for (qsizetype i = 0; i < m_connections.size(); ++i) {
                const QTcpSocket* open = m_connections.at(i);
                if (!open->property(kSocketBuffer).toBool()) {
                    victim = i;
                    break;
                }
                if (replied < 0 && !isWaiting(open))
                    replied = i;
            }
            if (victim < 0)
                victim = replied < 0 ? 0 : replied;
            QTcpSocket* dropped = m_connections.takeAt(victim);
            dropped->abort();
            dropped->deleteLater();
        }
        m_connections.append(socket);
        // The connection belongs to the server object, not to the listener that stop() drops.
        socket->setParent(this);
        // Qt keeps no more than a request's worth of what has come and not been read yet.
        socket->setReadBufferSize(kMaxRequestBytes);
        auto* idle = new QTimer(socket);
        idle->setObjectName(kIdleTimer);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start(m_idleLimitMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void CallbackServer::onReadyRead(QTcpSocket* socket)
{
    if (socket->property(kSocketBuffer).toBool()) {
        discardTrailing(socket); // read already: a second request on the connection is never read
        return;
    }
    QByteArray buffer = socket->property("quorviBytes").toByteArray();
    buffer += socket->read(kMaxRequestBytes - buffer.size());
    const bool lineComplete = buffer.contains('\n') || buffer.contains('\r');
    if (!lineComplete && buffer.size() < kMaxRequestBytes) {
        socket->setProperty("quorviBytes", buffer);
        return;
    }
    socket->setProperty(kSocketBuffer, true);
    discardTrailing(socket);
    const Outcome outcome = process(buffer, m_port == 0 ? port() : m_port);
    if (outcome.callback) {
        enqueue(socket, *outcome.callback);
        return;
    }
    if (outcome.reply.isEmpty()) {
        socket->abort();
        return;
    }
    sendReply(socket, outcome.reply);
}

bool CallbackServer::isExchanging() const
{
    return m_exchanging;
}

bool CallbackServer::isWaiting(const QTcpSocket* socket) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [socket](const Waiting& waiting) { return waiting.socket == socket; });
}

void CallbackServer::enqueue(QTcpSocket* socket, const QUrl& callback)
{
    // One callback is exchanged at a time. Another that comes meanwhile waits for that
    // exchange, as the browser's own may have to when a local program keeps made-up ones
    // coming; the wait is bounded in number, and in time by the answer limit.
    m_waiting.removeIf([](const Waiting& waiting) { return !awaitsReply(waiting.socket); });
    // The browser sends a callback again when the page is reloaded or the link clicked
    // twice: once its sign-in has succeeded, the repeat is told so at once.
    if (m_signedIn && *m_signedIn == callback) {
        detach(socket); // the reply outlives a server stopped right after
        sendReply(socket, successPage);
        return;
    }
    if (isExchanging() && m_waiting.size() >= kMaxWaiting) {
        sendReply(socket, failurePage);
        return;
    }
    if (auto* idle = socket->findChild<QTimer*>(kIdleTimer, Qt::FindDirectChildrenOnly))
        idle->stop();
    // A turn or an answer that does not come in time (exchanges ahead that take long, a
    // store that hangs) leaves the sign-in not completed as far as the browser can tell.
    // It leaves the exchange alone: only its end lets the next callback in.
    auto* limit = new QTimer(socket);
    limit->setObjectName(kAnswerTimer);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, socket, [socket] { sendReply(socket, failurePage); });
    limit->start(m_answerLimitMs);
    m_waiting.append({socket, callback});
    takeNextWaiting();
}

void CallbackServer::takeNextWaiting()
{
    if (m_advancing)
        return; // the loop further up the stack goes on once the handler returns
    const QPointer<CallbackServer> self(this);
    m_advancing = true;
    while (!isExchanging() && !m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        if (!awaitsReply(next.socket))
            continue; // gone, or answered at its limit
        awaitAnswer(next.socket, next.callback);
        if (!self)
            return; // the handler ended the server
    }
    m_advancing = false;
}

void CallbackServer::detach(QTcpSocket* socket)
{
    // The connection no longer belongs to the server: a sign-in that succeeds stops the
    // server right after answering, and a new attempt may replace it while the exchange
    // runs; the answer still reaches the browser. It deletes itself once closed. Nor does
    // it count among the open connections: no flood of others can close it.
    socket->setParent(nullptr);
    m_connections.removeAll(QPointer<QTcpSocket>(socket));
}

void CallbackServer::awaitAnswer(QTcpSocket* socket, const QUrl& callback)
{
    detach(socket);
    // The exchange has the whole answer limit, however long the callback waited for it.
    if (auto* limit = socket->findChild<QTimer*>(kAnswerTimer, Qt::FindDirectChildrenOnly))
        limit->start(m_answerLimitMs);
    // The exchange runs until the handler answers, also when the browser leaves before:
    // a second one started meanwhile could fail after the first signed in, or the reverse.
    m_exchanging = true;
    const QPointer<QTcpSocket> guarded(socket);
    const QPointer<CallbackServer> server(this);
    auto answered = std::make_shared<bool>(false);
    Answer answer = [guarded, server, answered, callback](bool signedIn) {
        if (std::exchange(*answered, true))
            return; // only the first answer ends the exchange
        if (server) {
            server->m_exchanging = false;
            if (signedIn)
                server->m_signedIn = callback;
            // Repeats of this callback that came meanwhile get its outcome. After a sign-in
            // the other callbacks still waiting have nothing left to complete; after a
            // failure the next one gets its exchange.
            const QByteArray page = signedIn ? successPage : failurePage;
            server->answerWaiting([&](const QUrl& waiting) {
                return waiting == callback ? page : signedIn ? failurePage : QByteArray();
            });
        }
        if (guarded)
            sendReply(guarded, signedIn ? successPage : failurePage);
        if (server)
            server->takeNextWaiting();
    };
    if (m_onCallback)
        m_onCallback(callback, answer);
    else
        answer(false);
}

void CallbackServer::answerWaiting(const std::function<QByteArray(const QUrl& callback)>& pageFor)
{
    QList<Waiting> answered;
    m_waiting.removeIf([&](const Waiting& waiting) {
        if (!awaitsReply(waiting.socket))
            return true;
        if (pageFor(waiting.callback).isEmpty())
            return false;
        answered.append(waiting);
        return true;
    });
    for (const Waiting& waiting : std::as_const(answered)) {
        if (!awaitsReply(waiting.socket))
            continue;
        detach(waiting.socket); // the reply outlives a server stopped right after
        sendReply(waiting.socket, pageFor(waiting.callback));
    }
}

CallbackServer::Outcome CallbackServer::process(const QByteArray& request, quint16 port)
{
    // Only the request line is read: the headers may hold any bytes (cookies in another
    // encoding, a cut at the size limit) without costing the reply.
    qsizetype end = request.size();
    for (char stop : {'\n', '\r'}) {
        const qsizetype at = request.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const bool cut = end == request.size();
    // A complete line must be whole UTF-8; a line cut at the size limit may end inside a
    // character, which is left out.
    auto decoder = cut ? QStringDecoder(QStringDecoder::Utf8)
                       : QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(request.constData(), end));
    if (decoder.hasError() || text.isEmpty())
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i).unicode())) {
            text.truncate(i);
            break;
        }
    }
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return {};
    const QString path = parts.at(1);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {notFoundReply, std::nullopt};
    const QString origin = SupabaseConfig::callbackOrigin(port);
    const QUrl url(origin + path, QUrl::StrictMode);
    if (!url.isValid() || url.path() != SupabaseConfig::callbackPath)
        return {notFoundReply, std::nullopt};
    const QUrlQuery query(url);
    // A refused or failed sign-in comes back with an error instead of a code: the program
    // reports it, and the browser learns it with its answer.
    const bool refused = !query.queryItemValue(QStringLiteral("error")).isEmpty()
        || !query.queryItemValue(QStringLiteral("error_code")).isEmpty()
        || !query.queryItemValue(QStringLiteral("error_description")).isEmpty();
    if (!refused && query.queryItemValue(QStringLiteral("code")).isEmpty())
        return {notFoundReply, std::nullopt};
    return {QByteArray(), QUrl(origin + path)};
}

} // namespace quorvi
