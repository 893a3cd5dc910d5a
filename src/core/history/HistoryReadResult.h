#pragma once

#include <QList>
#include <QString>

#include "core/models/HistoryEntry.h"

namespace quorvi {

// One read of a profile's visits: the rows read, newest first, and why the read stopped
// early when it did. The rows read before a failure stay, so a failed read may still
// carry rows; an empty error with no rows means the profile has no history.
struct HistoryReadResult {
    QList<BrowsingEntry> rows;
    QString error; // empty when the read ran to its end

    bool failed() const { return !error.isEmpty(); }
};

} // namespace quorvi
