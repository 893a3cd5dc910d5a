#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace quorvi {

// The listener the browser comes back to after signing in: plain HTTP on port 3000 of
// the IPv4 and IPv6 loopback addresses. Each connection sends one request of at most
// 8192 bytes (read until its first line is complete); a request for a path with a "code"
// parameter gets the success page and becomes a callback URL, anything else a plain 404.
// A connection that sends nothing within 10 s is closed. Runs on the GUI thread.
class CallbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 8192;
    static constexpr int kIdleLimitMs = 10000;
    // The page the browser shows when the callback arrived.
    static const QByteArray successPage;
    static const QByteArray notFoundReply;

    // port 0 picks a free one (tests); the program uses 3000.
    explicit CallbackServer(std::function<void(const QUrl&)> onCallback, quint16 port = 3000,
                            QObject* parent = nullptr);
    ~CallbackServer() override;

    // Binds both loopback addresses; a failure is printed, and the server keeps any address
    // it did bind.
    void start();
    void stop();
    bool isListening() const;
    quint16 port() const;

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
};

} // namespace quorvi
