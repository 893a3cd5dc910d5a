#pragma once

#include <QList>
#include <QString>

#include "core/history/HistoryDatabaseCopy.h"
#include "core/history/HistoryReadResult.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

// How a history database counts its visit times.
enum class VisitTimeUnit {
    chromiumMicros,   // integer microseconds since 1601-01-01 00:00:00 UTC
    unixMicros,       // integer microseconds since 1970-01-01 00:00:00 UTC
    referenceSeconds, // real seconds since 2001-01-01 00:00:00 UTC
};

// Whether a visit's title is that of its URL row (the same on every visit of the URL) or
// the visit's own.
enum class VisitTitle {
    perUrl,
    perVisit,
};

// One browser's visit query. The statement selects, in this order, the URL (text), the
// title (text or NULL), the visit time and the URL's visit count (integer), and the URL
// row's id (integer), newest visit first, and takes the limit as parameter 1 and the
// offset as parameter 2. Visits with one URL row id share its URL text (and its title
// when that is per URL) instead of converting it again.
// The tables it reads must be real tables of the database (not views or virtual tables).
struct VisitQuery {
    const char* sql;
    VisitTimeUnit timeUnit;
    VisitTitle title;
    HistoryDatabaseCopy::Companions companions;
    const char* tables[2];
};

// Bounds on one read, so a damaged or hostile database can make it neither run nor grow
// without end; reaching one fails the read like any other error. Process-wide; tests
// lower them.
struct VisitReadLimits {
    qint64 timeLimitMs = 30000;
    int maxValueBytes = 4 * 1024 * 1024; // the longest text a row may hold
};
VisitReadLimits& visitReadLimits();

// Reads one window of visits from a private read-only copy of the database file. A NULL
// title reads as empty text; any other NULL or mistyped value ends the read. On failure
// prints "Error reading detailed history for profile <name>: <error>" and returns the
// entries read before it together with the error. The copy is removed on every path; a
// copy that cannot be removed after a good read is printed but leaves the read good.
HistoryReadResult readVisitRows(const QString& databaseFile, const VisitQuery& query, const QString& profileName,
                                qint64 limit, qint64 offset);

} // namespace quorvi
