#pragma once

#include "core/history/BrowserLocations.h"
#include "core/history/BrowserReader.h"

namespace quorvi {

// Firefox's profiles (every folder of its profiles folders holding "places.sqlite") and
// their visits, read from a private read-only copy of the database together with its
// write-ahead log.
class FirefoxBrowserReader : public BrowserReader {
public:
    explicit FirefoxBrowserReader(BrowserPlatform platform = buildBrowserPlatform());

    QList<BrowserProfile> getAllProfiles() const override;
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override;

private:
    BrowserPlatform m_platform;
};

} // namespace quorvi
