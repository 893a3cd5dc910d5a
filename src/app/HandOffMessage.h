#pragma once

#include <QByteArray>
#include <QString>

namespace quorvi::app {

// One message of the single-instance hand-off: the text a later start passes (its URL, or
// nothing), as one line of UTF-8 of at most kMaxBytes bytes with its newline.
struct HandOffMessage {
    static constexpr int kMaxBytes = 8192;

    enum class Status {
        incomplete,
        complete,
        refused
    };
    Status status = Status::incomplete;
    QString text;

    // Reads what a connection has sent so far. A message over the limit is refused whether
    // or not its newline has come; bytes after the newline are not looked at.
    static HandOffMessage read(const QByteArray& received);
    // The bytes a later start sends for text; empty when the text cannot be sent.
    static QByteArray encode(const QString& text);
};

} // namespace quorvi::app
