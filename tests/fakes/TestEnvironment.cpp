#include "fakes/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include "core/ai/EmbeddingThreads.h"
#include "core/platform/Console.h"
#include "core/platform/Folders.h"

namespace quorvi::testing {

TestEnvironment::TestEnvironment()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("root"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    platform::Folders::setHome(home());
    platform::Folders::setApplicationsRoot(applicationsRoot());
    platform::Folders::setTemporary(temporary());
    // The real $XDG_CONFIG_HOME must not leak into a test.
    platform::Folders::setXdgConfigHome(home() + QStringLiteral("/.config"));
    m_defaults = std::make_unique<platform::UserDefaults>(m_dir.path() + QStringLiteral("/defaults.ini"));
    platform::UserDefaults::setStandard(m_defaults.get());
    platform::setPrintSink([this](const QString& line) { m_printed.append(line); });
}

TestEnvironment::~TestEnvironment()
{
    // What a store let go without waiting for it (a decode, a cache write) ends while its
    // sandbox and this print sink are still there.
    EmbeddingThreads::pool()->waitForDone();
    EmbeddingThreads::cacheWriter()->waitForDone();
    platform::setPrintSink({});
    platform::UserDefaults::setStandard(nullptr);
    platform::Folders::reset();
}

QString TestEnvironment::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString TestEnvironment::applicationsRoot() const
{
    return m_dir.path() + QStringLiteral("/root");
}

QString TestEnvironment::temporary() const
{
    return m_dir.path() + QStringLiteral("/tmp");
}

QStringList TestEnvironment::takePrinted()
{
    QStringList lines;
    lines.swap(m_printed);
    return lines;
}

QString TestEnvironment::makeDir(const QString& relative) const
{
    const QString path = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

QString TestEnvironment::makeFile(const QString& relative, const QByteArray& contents) const
{
    const QString path = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
    return path;
}

} // namespace quorvi::testing
