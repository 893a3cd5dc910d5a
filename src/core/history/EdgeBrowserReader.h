#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Edge's profiles, listed by folder name; history read as Chromium's.
class EdgeBrowserReader : public ChromiumFamilyReader {
public:
    explicit EdgeBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
};

} // namespace quorvi
