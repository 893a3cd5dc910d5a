#include "core/platform/ExportFiles.h"

#include <QSaveFile>
#include <QtGlobal>

#include "core/platform/DurableFiles.h"

namespace quorvi::platform {

#ifdef Q_OS_UNIX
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
