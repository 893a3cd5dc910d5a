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

// The shape of a plain run of visits: "Page 0", "Page 1", ... (or one fixed title) at
// urlPrefix + 0, urlPrefix + 1, ..., newest first, stepSeconds apart, all of one browser,
// profile, domain and category.
struct PlainHistory {
    int count = 0;
    Timestamp newest;
    double stepSeconds = 60;
    QString browser = QStringLiteral("Chrome");
    QString profilePath = QStringLiteral("/p");
    QString urlPrefix = QStringLiteral("https://site.example/page");
    QString domain = QStringLiteral("site.example");
    QString category = QStringLiteral("Other");
    QString title = {}; // empty: "Page <index>"
};

// The entries of a plain run (identifiers from the shared identity rule).
QList<AdvancedBrowsingEntry> plainHistory(const PlainHistory& shape);

} // namespace quorvi::testing
