#pragma once

#include <QByteArray>
#include <QHash>
#include <functional>

class QObject;
class QTcpServer;
class QTcpSocket;

namespace quorvi::testing {

// One HTTP/1.1 request as the stand-in servers see it.
struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

enum class HttpReadResult {
    incomplete, // more bytes are needed
    complete,   // a request was taken off the front of the buffer
    invalid,    // the length is missing a number, negative or over the limit
};

// Takes the first whole request (head and Content-Length body) off the front of `buffer`.
HttpReadResult takeHttpRequest(QByteArray& buffer, qsizetype maxBody, HttpRequest& request);

// Calls `onReadyRead` whenever one of the server's connections has bytes; when a connection
// closes, forgets its entry in `buffers` and deletes the socket. `context` owns the wiring.
void serveConnections(QTcpServer* server, QObject* context, QHash<QTcpSocket*, QByteArray>* buffers,
                      std::function<void(QTcpSocket*)> onReadyRead);

} // namespace quorvi::testing
