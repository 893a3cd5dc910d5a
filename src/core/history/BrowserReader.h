#pragma once

#include <QList>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

// One reader per browser: lists the browser's profiles and reads one profile's visits,
// newest first, with a limit and an offset.
class BrowserReader {
public:
    virtual ~BrowserReader() = default;
    virtual QList<BrowserProfile> getAllProfiles() const = 0;
    virtual QList<BrowsingEntry> getDetailedHistory(const BrowserProfile& profile, qint64 limit,
                                                    qint64 offset) const = 0;
};

} // namespace quorvi
