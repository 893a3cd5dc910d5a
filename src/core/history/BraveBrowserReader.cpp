#include "core/history/BraveBrowserReader.h"

namespace quorvi {

BraveBrowserReader::BraveBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::brave, QStringLiteral("brave-default"), platform)
{
}

} // namespace quorvi
