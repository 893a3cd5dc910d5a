#pragma once

#include "core/history/BrowserLocations.h"
#include "core/history/BrowserReader.h"

namespace quorvi {

// Safari's one profile (its folder holding "History.db") and its visits, read from a
// private read-only copy of the database together with its write-ahead log.
class SafariBrowserReader : public BrowserReader {
public:
    explicit SafariBrowserReader(BrowserPlatform platform = buildBrowserPlatform());

    QList<BrowserProfile> getAllProfiles() const override;
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override;

private:
    BrowserPlatform m_platform;
};

} // namespace quorvi
