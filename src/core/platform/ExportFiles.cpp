#include "core/platform/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtGlobal>

#include "core/platform/DurableFiles.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace quorvi::platform {

#ifdef Q_OS_UNIX
void removeLeftoverTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(target.fileName())
                                  + QStringLiteral("\\.tmp([0-9]{1,9})-[0-9]{1,9}$"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        // That of a process that still runs may still be written to, or renamed into place.
        const pid_t pid = pid_t(match.captured(1).toLong());
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            QFile::remove(folder.filePath(name));
    }
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    // A new file beside the target, made with the permissions the user's umask gives.
    const int error = replaceAtomically(
        path, [&bytes](int fd) { return writeAll(fd, bytes.constData(), size_t(bytes.size())); }, 0666);
    if (error)
        return systemReason(error);
    return std::nullopt;
}
#else
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
#endif

QString fileNamePart(QString text)
{
    text.replace(u'/', u'-');
    text.replace(u':', u'-');
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace quorvi::platform
