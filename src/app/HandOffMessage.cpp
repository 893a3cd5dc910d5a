#include "app/HandOffMessage.h"

namespace quorvi::app {

HandOffMessage HandOffMessage::read(const QByteArray& received)
{
    HandOffMessage message;
    const qsizetype end = received.indexOf('\n');
    if ((end < 0 && received.size() >= kMaxBytes) || end >= kMaxBytes) {
        message.status = Status::refused;
    } else if (end >= 0) {
        message.status = Status::complete;
        message.text = QString::fromUtf8(received.left(end));
    }
    return message;
}

QByteArray HandOffMessage::encode(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\n', ' ');
    if (bytes.size() + 1 > kMaxBytes)
        return {};
    return bytes + '\n';
}

} // namespace quorvi::app
