#include "core/history/DirectoryListing.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>

#include "core/platform/DurableFiles.h"

namespace quorvi {

bool pathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

std::optional<QStringList> listDirectory(const QString& path, QString* error)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        if (error)
            *error = QStringLiteral("cannot list the folder \"%1\": %2").arg(path, platform::systemReason(errno));
        return std::nullopt;
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = QStringLiteral("cannot list the folder \"%1\": %2").arg(path, platform::systemReason(readError));
        return std::nullopt;
    }
    return names;
}

} // namespace quorvi
