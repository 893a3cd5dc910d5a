#include "core/history/OperaBrowserReader.h"

#include "core/history/DirectoryListing.h"

namespace quorvi {

OperaBrowserReader::OperaBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::opera, QStringLiteral("opera-default"), platform)
{
}

QList<BrowserProfile> OperaBrowserReader::getAllProfiles() const
{
    const QString folder = browserDataFolder(SupportedBrowser::opera, platform());
    if (folder.isEmpty() || !pathExists(folder) || !pathExists(folder + QStringLiteral("/History")))
        return {};
    return {{QStringLiteral("opera-default"), QStringLiteral("Default"), SupportedBrowser::opera, folder}};
}

} // namespace quorvi
