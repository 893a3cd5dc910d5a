#include "core/auth/CallbackServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <optional>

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

const QByteArray CallbackServer::notFoundReply = QByteArrayLiteral(
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found");

namespace {
const char* kSocketBuffer = "quorviRequest";

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}
} // namespace

CallbackServer::CallbackServer(std::function<void(const QUrl&)> onCallback, quint16 port, QObject* parent)
    : QObject(parent)
    , m_onCallback(std::move(onCallback))
    , m_port(port)
{
}

CallbackServer::~CallbackServer()
{
    stop();
}

void CallbackServer::start()
{
    if (!m_servers.isEmpty())
        return;
    quint16 port = m_port;
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto* server = new QTcpServer(this);
        if (!server->listen(address, port)) {
            const bool noIpv6 = address.protocol() == QAbstractSocket::IPv6Protocol
                && (server->serverError() == QAbstractSocket::UnsupportedSocketOperationError
                    || server->serverError() == QAbstractSocket::SocketAddressNotAvailableError);
            if (!noIpv6)
                platform::printLine(QStringLiteral("Failed to start callback server: ") + server->errorString());
            delete server;
            continue;
        }
        port = server->serverPort(); // both addresses on the same port, also when it was picked
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
        m_servers.append(server);
    }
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

void CallbackServer::accept(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // The connection belongs to the server object, not to the listener that stop() drops.
        socket->setParent(this);
        auto* idle = new QTimer(socket);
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
    if (socket->property(kSocketBuffer).toBool())
        return; // answered already: a second request on the connection is never read
    QByteArray buffer = socket->property("quorviBytes").toByteArray();
    buffer += socket->read(kMaxRequestBytes - buffer.size());
    const bool lineComplete = buffer.contains('\n') || buffer.contains('\r');
    if (!lineComplete && buffer.size() < kMaxRequestBytes) {
        socket->setProperty("quorviBytes", buffer);
        return;
    }
    socket->setProperty(kSocketBuffer, true);
    const Outcome outcome = process(buffer, m_port == 0 ? port() : m_port);
    if (outcome.reply.isEmpty()) {
        socket->abort();
        return;
    }
    socket->write(outcome.reply);
    socket->disconnectFromHost();
    if (outcome.callback && m_onCallback)
        m_onCallback(*outcome.callback);
}

CallbackServer::Outcome CallbackServer::process(const QByteArray& request, quint16 port)
{
    // Only whole UTF-8 text is read; a request cut inside a character is left unanswered.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(request);
    if (decoder.hasError() || text.isEmpty())
        return {};
    const QList<uint> codePoints = text.toUcs4();
    QString line;
    for (uint c : codePoints) {
        if (isLineBreak(char32_t(c)))
            break;
        line += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return {};
    const QString path = parts.at(1);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {notFoundReply, std::nullopt};
    const QString origin = QStringLiteral("http://localhost:%1").arg(port);
    const QUrl url(origin + path, QUrl::StrictMode);
    if (!url.isValid() || url.path() != QStringLiteral("/auth/callback"))
        return {notFoundReply, std::nullopt};
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("code")).isEmpty())
        return {notFoundReply, std::nullopt};
    return {successPage, QUrl(origin + path)};
}

} // namespace quorvi
