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
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvi::platform {

#ifdef Q_OS_UNIX
namespace {

// The system's reason for the last failed call, as its own text ("No space left on
// device"), where QSaveFile would often only say "Unknown error".
QString lastSystemError()
{
    return systemReason(errno);
}

} // namespace

QByteArray temporaryFileName(const QByteArray& target, int attempt)
{
    return target + ".tmp" + QByteArray::number(qint64(::getpid())) + "-" + QByteArray::number(attempt);
}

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
    const QByteArray target = QFile::encodeName(path);
    // A new file beside the target, made with the permissions the user's umask gives.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryFileName(target, attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastSystemError();
    }
    if (fd < 0)
        return lastSystemError();
    const auto fail = [&]() -> std::optional<QString> {
        const QString reason = lastSystemError();
        ::close(fd);
        ::unlink(temporary.constData());
        return reason;
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail();
        }
        written += n;
    }
    if (::fsync(fd) != 0)
        return fail();
    if (::close(fd) != 0) {
        const QString reason = lastSystemError();
        ::unlink(temporary.constData());
        return reason;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const QString reason = lastSystemError();
        ::unlink(temporary.constData());
        return reason;
    }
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
