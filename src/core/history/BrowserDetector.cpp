#include "core/history/BrowserDetector.h"

#include "core/history/ArcBrowserReader.h"
#include "core/history/BraveBrowserReader.h"
#include "core/history/ChromeBrowserReader.h"
#include "core/history/DirectoryListing.h"
#include "core/history/EdgeBrowserReader.h"
#include "core/history/FirefoxBrowserReader.h"
#include "core/history/OperaBrowserReader.h"
#include "core/history/SafariBrowserReader.h"
#include "core/history/VivaldiBrowserReader.h"

namespace quorvi {

BrowserDetector::BrowserDetector()
    : BrowserDetector(buildBrowserPlatform())
{
}

BrowserDetector::BrowserDetector(BrowserPlatform platform)
    : m_platform(platform)
{
}

const BrowserDetector& BrowserDetector::shared()
{
    static const BrowserDetector detector;
    return detector;
}

BrowserInfo BrowserDetector::probe(SupportedBrowser browser) const
{
    BrowserInfo info;
    info.type = browser;
    // One browser installed several ways counts once, with the install chosen in the
    // fixed order native, snap, flatpak.
    if (const auto found = findInstalledBrowser(browser, m_platform)) {
        info.isInstalled = true;
        info.applicationPath = found->applicationPath;
        info.historyPath = found->dataFolders.first();
    }
    return info;
}

QList<BrowserInfo> BrowserDetector::detectInstalledBrowsers() const
{
    QList<BrowserInfo> installed;
    for (SupportedBrowser browser : allSupportedBrowsers()) {
        BrowserInfo info = probe(browser);
        if (info.isInstalled)
            installed.append(std::move(info));
    }
    return installed;
}

std::unique_ptr<BrowserReader> BrowserDetector::getBrowserReader(SupportedBrowser browser) const
{
    switch (browser) {
    case SupportedBrowser::chrome: return std::make_unique<ChromeBrowserReader>(m_platform);
    case SupportedBrowser::safari: return std::make_unique<SafariBrowserReader>(m_platform);
    case SupportedBrowser::firefox: return std::make_unique<FirefoxBrowserReader>(m_platform);
    case SupportedBrowser::edge: return std::make_unique<EdgeBrowserReader>(m_platform);
    case SupportedBrowser::brave: return std::make_unique<BraveBrowserReader>(m_platform);
    case SupportedBrowser::arc: return std::make_unique<ArcBrowserReader>(m_platform);
    case SupportedBrowser::opera: return std::make_unique<OperaBrowserReader>(m_platform);
    case SupportedBrowser::vivaldi: return std::make_unique<VivaldiBrowserReader>(m_platform);
    }
    return nullptr;
}

} // namespace quorvi
