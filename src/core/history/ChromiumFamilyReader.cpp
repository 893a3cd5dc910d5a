#include "core/history/ChromiumFamilyReader.h"

#include "core/history/DirectoryListing.h"
#include "core/platform/Console.h"

namespace quorvi {

ChromiumFamilyReader::ChromiumFamilyReader(SupportedBrowser browser, QString defaultId, BrowserPlatform platform)
    : m_browser(browser)
    , m_defaultId(std::move(defaultId))
    , m_platform(platform)
    , m_chromeReader(platform)
{
}

QList<BrowserProfile> ChromiumFamilyReader::getAllProfiles() const
{
    QList<BrowserProfile> profiles;
    const QString folder = browserDataFolder(m_browser, m_platform);
    if (folder.isEmpty() || !pathExists(folder))
        return profiles;
    if (pathExists(folder + QStringLiteral("/Default/History")))
        profiles.append({m_defaultId, QStringLiteral("Default"), m_browser, folder + QStringLiteral("/Default")});

    QString error;
    const auto names = listDirectory(folder, &error);
    if (!names) {
        platform::printLine(QStringLiteral("Error reading %1 profiles: %2").arg(displayName(m_browser), error));
        return profiles;
    }
    for (const QString& name : *names) {
        if (!name.startsWith(QLatin1String("Profile ")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (pathExists(path + QStringLiteral("/History")))
            profiles.append({name, name, m_browser, path});
    }
    return profiles;
}

HistoryReadResult ChromiumFamilyReader::readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    return m_chromeReader.readHistory(ChromeProfile{profile.name, profile.path}, limit, offset);
}

} // namespace quorvi
