#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <optional>

#include "app/HandOffMessage.h"

namespace quorvi::app {

// One running instance per user. Every later start hands its argument (or nothing) to the
// running instance over a local socket in a folder that belongs to the user alone, and exits
// once that instance took it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message accepted, in bytes, with its closing newline.
    static constexpr int kMaxMessage = HandOffMessage::kMaxBytes;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // The per-user socket: in the user's private runtime folder, or else in a 0700 folder of
    // the program's own below the temporary folder. Nothing when no such folder can be had
    // safely (another account's, open to others, a link in its place); problem then says
    // why. Later starts cannot reach the instance then, but the instance lock still keeps
    // them from running beside it.
    static std::optional<QString> defaultServerName(QString* problem = nullptr);
    // Whether folder is a real folder (not a link) that belongs to this user and that no one
    // else may write to.
    static bool isPrivateFolder(const QString& folder);

    // Gives the text (empty for a plain start) to a running instance; true once that
    // instance confirmed it within timeoutMs. Never to a socket that belongs to another user.
    bool handOver(const QString& text, int timeoutMs = 2000) const;
    // Starts taking texts from later starts. Fails while another live instance listens;
    // a socket left behind by a crashed instance is replaced.
    bool listen();
    bool isListening() const { return m_server.isListening(); }

Q_SIGNALS:
    void received(const QString& text);

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
};

} // namespace quorvi::app
