#pragma once

#include <QList>

#include "core/models/HistoryEntry.h"

namespace quorvi::testing {

// Merged-history entries that look like real browsing: well-known sites of every
// category, several browsers, visits a few minutes apart, newest first, ending at
// `newest`. Domains and categories are set here, so the entries do not depend on the
// URL helpers.
QList<AdvancedBrowsingEntry> sampleHistory(int count, Timestamp newest);

// One entry with the given texts (identifier from the shared identity rule).
AdvancedBrowsingEntry sampleEntry(const QString& title, const QString& url, const QString& domain,
                                  const QString& category, Timestamp visitTime,
                                  const QString& browser = QStringLiteral("Chrome"));

} // namespace quorvi::testing
