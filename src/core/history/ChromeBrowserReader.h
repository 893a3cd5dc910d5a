#pragma once

#include "core/history/ChromiumFamilyReader.h"

namespace quorvi {

// Chrome's profiles as its ChromeHistoryReader lists them (named from their Preferences),
// each identified by its folder's full path.
class ChromeBrowserReader : public ChromiumFamilyReader {
public:
    explicit ChromeBrowserReader(BrowserPlatform platform = buildBrowserPlatform());
    QList<BrowserProfile> getAllProfiles() const override;
};

} // namespace quorvi
