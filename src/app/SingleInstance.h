#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quorvi::app {

// One running instance per user takes the URLs that later starts were given: a start
// with a URL hands it over a per-user local socket and exits when an instance took it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message accepted, in bytes.
    static constexpr int kMaxMessage = 8192;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);

    // The per-user socket: in the user's private runtime folder where there is one.
    static QString defaultServerName();

    // Gives the text to a running instance; true once that instance confirmed it.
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
