#include "core/platform/ExportFiles.h"

#include <QSaveFile>

namespace quorvi::platform {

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

QString fileNamePart(QString text)
{
    text.replace(u'/', u'-');
    text.replace(u':', u'-');
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace quorvi::platform
