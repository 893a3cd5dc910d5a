#include "core/history/ArcBrowserReader.h"

namespace quorvi {

ArcBrowserReader::ArcBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::arc, QStringLiteral("arc-default"), platform)
{
}

} // namespace quorvi
