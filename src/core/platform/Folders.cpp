#include "core/platform/Folders.h"

#include <QDir>
#include <QMutex>
#include <optional>

namespace quorvi::platform {

namespace {
struct Overrides {
    QMutex mutex;
    std::optional<QString> home;
    std::optional<QString> applicationsRoot;
    std::optional<QString> temporary;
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

void Folders::reset()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().home.reset();
    overrides().applicationsRoot.reset();
    overrides().temporary.reset();
}

} // namespace quorvi::platform
