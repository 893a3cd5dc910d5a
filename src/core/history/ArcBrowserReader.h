#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Arc's profiles, listed by folder name; history read as Chromium's.
class ArcBrowserReader : public ChromiumFamilyReader {
public:
    explicit ArcBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
};

} // namespace quorvi
