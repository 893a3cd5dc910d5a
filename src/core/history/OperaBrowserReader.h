#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Opera keeps one profile in its data folder itself; history read as Chromium's.
class OperaBrowserReader : public ChromiumFamilyReader {
public:
    explicit OperaBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
    QList<BrowserProfile> getAllProfiles() const override;
};

} // namespace quorvi
