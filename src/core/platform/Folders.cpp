#include "core/platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <optional>

namespace quorvi::platform {

namespace {
struct Overrides {
    QMutex mutex;
    std::optional<QString> home;
    std::optional<QString> applicationsRoot;
    std::optional<QString> temporary;
    std::optional<QString> xdgConfigHome;
    std::optional<QString> documents;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

QString stripSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString Folders::home()
{
    QMutexLocker lock(&overrides().mutex);
    return overrides().home.value_or(stripSlash(QDir::homePath()));
}

QString Folders::applicationsRoot()
{
    QMutexLocker lock(&overrides().mutex);
    return overrides().applicationsRoot.value_or(QString());
}

QString Folders::temporary()
{
    QMutexLocker lock(&overrides().mutex);
    return overrides().temporary.value_or(stripSlash(QDir::tempPath()));
}

QString Folders::xdgConfigHome()
{
    {
        QMutexLocker lock(&overrides().mutex);
        if (overrides().xdgConfigHome)
            return *overrides().xdgConfigHome;
    }
    // A relative value is invalid and ignored, as the base directory rules say.
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (fromEnvironment.startsWith(QLatin1Char('/')))
        return stripSlash(fromEnvironment);
    return home() + QStringLiteral("/.config");
}

QString Folders::documents()
{
    {
        QMutexLocker lock(&overrides().mutex);
        if (overrides().documents)
            return *overrides().documents;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void Folders::setHome(const QString& path)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().home = stripSlash(path);
}

void Folders::setApplicationsRoot(const QString& path)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().applicationsRoot = path == QLatin1String("/") ? QString() : stripSlash(path);
}

void Folders::setTemporary(const QString& path)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().temporary = stripSlash(path);
}

void Folders::setXdgConfigHome(const QString& path)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().xdgConfigHome = stripSlash(path);
}

void Folders::setDocuments(const QString& path)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().documents = stripSlash(path);
}

void Folders::reset()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().home.reset();
    overrides().applicationsRoot.reset();
    overrides().temporary.reset();
    overrides().xdgConfigHome.reset();
    overrides().documents.reset();
}

} // namespace quorvi::platform
