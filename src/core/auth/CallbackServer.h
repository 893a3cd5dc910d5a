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
// the callback path with a "code" parameter, or with an "error" parameter (the user
// refused, or the backend failed), becomes a callback URL, and the browser's request is
// held open until the sign-in it carries has ended: the handler answers it with the
// success page or with a page saying the sign-in did not complete, so the browser never
// tells of a success the program does not have. Without an answer within the answer limit
// (counted from when its exchange started) the browser gets the second page; the exchange
// goes on until the handler answers. One exchange runs at a time: a callback that arrives
// meanwhile waits its turn, oldest first, and reaches the handler once the running
// exchange has ended without a sign-in (the handler has answered, whether or not that
// browser is still there); once one is answered signed in, or the server goes, those still
// waiting get the second page and never reach the handler. A callback waits at most the
// answer limit (counted from when its request was read), then gets the second page.
// The same callback again (a reload of the page, a second click: the same URL) is no new
// sign-in: one that waits while that callback is exchanged gets the outcome of that
// exchange and none of its own, and one that comes after it signed in gets the success
// page at once.
// At most kMaxWaiting wait: one more gets the second page at once. A waiting callback
// whose connection closes leaves the queue. Anything else gets a plain 404. A connection
// that sends nothing within 10 s is closed, and at most kMaxConnections are open at once
// besides the held request, waiting callbacks included; the held request is never closed
// to make room (the oldest silent one gives way to a new one, a waiting callback last).
// What a connection sends after its request is read and dropped, never kept; one that
// sends more than kMaxTrailingBytes is closed, the held request too. Runs on the GUI thread.
class CallbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 8192;
    // What a connection may send after its request (the rest of its headers) before it is
    // closed; none of it is kept.
    static constexpr qint64 kMaxTrailingBytes = 256 * 1024;
    static constexpr int kIdleLimitMs = 10000;
    static constexpr int kMaxConnections = 16;
    static constexpr int kAnswerLimitMs = 30000;
    static constexpr int kMaxWaiting = kMaxConnections / 2;
    // The page the browser shows when the sign-in completed.
    static const QByteArray successPage;
    // The page the browser shows after a refused or failed sign-in.
    static const QByteArray failurePage;
    static const QByteArray notFoundReply;

    // Answers the browser's request that brought a callback URL: true sends the success
    // page, false the failure page. Only the first call counts; a call after the browser
    // has gone, or after the server itself is gone, is harmless.
    using Answer = std::function<void(bool signedIn)>;
    using OnCallback = std::function<void(const QUrl& callback, Answer answer)>;

    // port 0 picks a free one (tests); the program uses SupabaseConfig::callbackPort.
    explicit CallbackServer(OnCallback onCallback, quint16 port = SupabaseConfig::callbackPort,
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
    // Connections accepted and not yet closed, less the request held for its answer.
    int openConnections() const;
    // Callbacks that wait for the running exchange to end.
    int waitingCallbacks() const;

    // The idle limit (tests shorten it).
    void setIdleLimit(int milliseconds) { m_idleLimitMs = milliseconds; }
    // How long a request that brought a callback URL waits for its turn, and then for its
    // exchange's answer.
    void setAnswerLimit(int milliseconds) { m_answerLimitMs = milliseconds; }

    // What a request's raw bytes get: the callback URL it yields, whose answer comes from
    // the handler, or else the reply to send at once (empty: none, the connection is
    // dropped).
    struct Outcome {
        QByteArray reply;
        std::optional<QUrl> callback;
    };
    static Outcome process(const QByteArray& request, quint16 port);

private:
    void accept(QTcpServer* server);
    void onReadyRead(QTcpSocket* socket);
    void enqueue(QTcpSocket* socket, const QUrl& callback);
    void takeNextWaiting();
    void awaitAnswer(QTcpSocket* socket, const QUrl& callback);
    // Answers the waiting callbacks for which `pageFor` gives a page with it; the others
    // keep waiting.
    void answerWaiting(const std::function<QByteArray(const QUrl& callback)>& pageFor);
    void detach(QTcpSocket* socket);
    bool isExchanging() const;
    bool isWaiting(const QTcpSocket* socket) const;

    struct Waiting {
        QPointer<QTcpSocket> socket;
        QUrl callback;
    };

    OnCallback m_onCallback;
    quint16 m_port;
    int m_idleLimitMs = kIdleLimitMs;
    int m_answerLimitMs = kAnswerLimitMs;
    QList<QTcpServer*> m_servers;
    QList<QPointer<QTcpSocket>> m_connections; // oldest first
    bool m_exchanging = false;                 // the handler owes a callback its answer
    std::optional<QUrl> m_signedIn;            // the callback whose exchange signed in
    QList<Waiting> m_waiting;                  // callbacks that came meanwhile, oldest first
    bool m_advancing = false;                  // takeNextWaiting() runs further up the stack
    QString m_startError;
};

} // namespace quorvi
