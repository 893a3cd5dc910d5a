#pragma once

#include <QList>
#include <QString>

#include "core/history/HistoryReadResult.h"
#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

// One reader per browser: lists the browser's profiles and reads one profile's visits,
// newest first, with a limit and an offset.
class BrowserReader {
public:
    virtual ~BrowserReader() = default;
    virtual QList<BrowserProfile> getAllProfiles() const = 0;
    // The visits with the error that ended the read, if any (see HistoryReadResult). A
    // failure also prints its one line, as it always has.
    virtual HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const = 0;
    // The rows of readHistory() alone, for callers that treat a failure as no history.
    QList<BrowsingEntry> getDetailedHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const;
};

// The name of the history database in a profile folder of the browser: "History" for the
// Chromium family, "places.sqlite" for Firefox, "History.db" for Safari.
QString historyFileName(SupportedBrowser browser);

} // namespace quorvi
