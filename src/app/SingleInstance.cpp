#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvi::app {

namespace {

const QString kSocketName = QStringLiteral("quorvi-instance");

bool ownedByUser(const struct stat& info)
{
    return info.st_uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_name(std::move(serverName))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

bool SingleInstance::isPrivateFolder(const QString& folder)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && ownedByUser(info) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<QString> SingleInstance::defaultServerName(QString* problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime + QLatin1Char('/') + kSocketName;

    // Without a runtime folder: one of our own, made 0700 and checked every time, since
    // anybody can create a name in the temporary folder first.
    const QString folder = QDir::tempPath() + QStringLiteral("/quorvi-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        if (problem)
            *problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return std::nullopt;
    }
    if (!isPrivateFolder(folder)) {
        if (problem)
            *problem = QStringLiteral("the folder %1 is not private to this account (another account's, open to "
                                      "others, or a link)")
                           .arg(folder);
        return std::nullopt;
    }
    return folder + QLatin1Char('/') + kSocketName;
}

bool SingleInstance::handOver(const QString& text, int timeoutMs) const
{
    // Only a socket of this user's own is trusted with the text (a sign-in URL).
    struct stat info { };
    if (::lstat(QFile::encodeName(m_name).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || !ownedByUser(info))
        return false;
    const QByteArray message = HandOffMessage::encode(text);
    if (message.isEmpty())
        return false;
    // One limit for the whole exchange: a running instance that is busy or stopped accepts
    // the connection (the system queues it) but never answers.
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline] { return int(deadline.remainingTime()); };
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(left()))
        return false;
    // The running instance confirms before it closes the connection.
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 16 && !deadline.hasExpired() && socket.waitForReadyRead(left()))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
}

bool SingleInstance::listen()
{
    // Binding replaces whatever socket file is in place, so first make sure no live
    // instance listens there; only a file left behind by a crashed one is replaced.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto taken = std::make_shared<bool>(false);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(5000);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, taken] {
            if (*taken) // one message a connection; nothing more is read
                return;
            buffer->append(socket->read(kMaxMessage + 1 - buffer->size()));
            const HandOffMessage message = HandOffMessage::read(*buffer);
            if (message.status == HandOffMessage::Status::refused) {
                socket->abort();
                return;
            }
            if (message.status == HandOffMessage::Status::incomplete)
                return;
            const QString text = message.text;
            *taken = true;
            buffer->clear();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT received(text);
        });
    }
}

} // namespace quorvi::app
