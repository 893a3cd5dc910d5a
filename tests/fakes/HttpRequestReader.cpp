#include "fakes/HttpRequestReader.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvi::testing {

HttpReadResult takeHttpRequest(QByteArray& buffer, qsizetype maxBody, HttpRequest& request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return HttpReadResult::incomplete;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = {};
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    bool ok = false;
    const qsizetype length = request.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || length < 0 || length > maxBody)
        return HttpReadResult::invalid;
    if (buffer.size() < headerEnd + 4 + length)
        return HttpReadResult::incomplete;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return HttpReadResult::complete;
}

void serveConnections(QTcpServer* server, QObject* context, QHash<QTcpSocket*, QByteArray>* buffers,
                      std::function<void(QTcpSocket*)> onReadyRead)
{
    QObject::connect(server, &QTcpServer::newConnection, context, [server, context, buffers, onReadyRead] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, context, [socket, onReadyRead] { onReadyRead(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, context, [buffers, socket] {
                buffers->remove(socket);
                socket->deleteLater();
            });
        }
    });
}

} // namespace quorvi::testing
