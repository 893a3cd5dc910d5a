#include "core/history/ChromeBrowserReader.h"

namespace quorvi {

ChromeBrowserReader::ChromeBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::chrome, QStringLiteral("chrome-default"), platform)
{
}

QList<BrowserProfile> ChromeBrowserReader::getAllProfiles() const
{
    QList<BrowserProfile> profiles;
    for (const ChromeProfile& p : chromeReader().getAllProfiles())
        profiles.append({p.path, p.name, SupportedBrowser::chrome, p.path});
    return profiles;
}

} // namespace quorvi
