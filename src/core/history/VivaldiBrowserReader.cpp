#include "core/history/VivaldiBrowserReader.h"

namespace quorvi {

VivaldiBrowserReader::VivaldiBrowserReader(BrowserPlatform platform)
    : ChromiumFamilyReader(SupportedBrowser::vivaldi, QStringLiteral("vivaldi-default"), platform)
{
}

} // namespace quorvi
