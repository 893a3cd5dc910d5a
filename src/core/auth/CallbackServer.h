#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/auth/SupabaseConfig.h"

class QTcpServer;

namespace quorvi {

// The listener the browser comes back to after signing in: plain HTTP on port 3000
// (SupabaseConfig::callbackPort) of the IPv4 and IPv6 loopback addresses. Each connection
// sends one request of at most 8192 bytes (read until its first line is complete); only
// the request line is read, so whatever the headers hold does not matter. A request for
// the callback path with a "code" parameter gets the success page and becomes a callback
// URL; one with an "error" parameter (the user refused, or the backend failed) gets a page
// saying the sign-in did not complete and becomes a callback URL too, so the failure is
// reported at once; anything else gets a plain 404. A connection that sends nothing within
// 10 s is closed, and at most kMaxConnections are open at once (the oldest silent one
// gives way to a new one). Runs on the GUI thread.
class CallbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 8192;
    static constexpr int kIdleLimitMs = 10000;
    static constexpr int kMaxConnections = 16;
    // The page the browser shows when the callback arrived.
    static const QByteArray successPage;
    // The page the browser shows after a refused or failed sign-in.
    static const QByteArray failurePage;
    static const QByteArray notFoundReply;

    // port 0 picks a free one (tests); the program uses SupabaseConfig::callbackPort.
    explicit CallbackServer(std::function<void(const QUrl&)> onCallback, quint16 port = SupabaseConfig::callbackPort,
                            QObject* parent = nullptr);
    ~CallbackServer() override;

    // Binds both loopback addresses; a failure is printed. Without the IPv4 one the server
    // does not listen at all and start() is false, with startError() telling why; a machine
    // without IPv6 keeps the IPv4 listener.
    bool start();
    void stop();
    bool isListening() const;
    quint16 port() const;
    const QString& startError() const { return m_startError; }
    // Connections accepted and not yet closed.
    int openConnections() const;

    // The idle limit (tests shorten it).
    void setIdleLimit(int milliseconds) { m_idleLimitMs = milliseconds; }

    // What a request's raw bytes get: the reply to send (empty: none) and the callback URL
    // it yields, if any.
    struct Outcome {
        QByteArray reply;
        std::optional<QUrl> callback;
    };
    static Outcome process(const QByteArray& request, quint16 port);

private:
    void accept(QTcpServer* server);
    void onReadyRead(QTcpSocket* socket);

    std::function<void(const QUrl&)> m_onCallback;
    quint16 m_port;
    int m_idleLimitMs = kIdleLimitMs;
    QList<QTcpServer*> m_servers;
    QList<QPointer<QTcpSocket>> m_connections; // oldest first
    QString m_startError;
};

} // namespace quorvi
