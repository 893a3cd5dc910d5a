#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Brave's profiles, listed by folder name; history read as Chromium's.
class BraveBrowserReader : public ChromiumFamilyReader {
public:
    explicit BraveBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
};

} // namespace quorvi
