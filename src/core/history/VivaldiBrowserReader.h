#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Vivaldi's profiles, listed by folder name; history read as Chromium's.
class VivaldiBrowserReader : public ChromiumFamilyReader {
public:
    explicit VivaldiBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
};

} // namespace quorvi
