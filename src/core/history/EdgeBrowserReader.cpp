#include "core/history/EdgeBrowserReader.h"

namespace quorvi {

EdgeBrowserReader::EdgeBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::edge, QStringLiteral("edge-default"), platform)
{
}

} // namespace quorvi
