#include "core/history/BrowserDetector.h"

namespace quorvi {

const BrowserDetector& BrowserDetector::shared()
{
    static const BrowserDetector detector;
    return detector;
}

QList<BrowserInfo> BrowserDetector::detectInstalledBrowsers() const
{
    return {};
}

std::unique_ptr<BrowserReader> BrowserDetector::getBrowserReader(SupportedBrowser) const
{
    return nullptr;
}

} // namespace quorvi
