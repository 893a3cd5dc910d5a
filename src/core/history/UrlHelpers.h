#pragma once

#include <QString>
#include <QStringList>

#include "core/models/Timestamp.h"

namespace quorvi {

// The seven category names, in their fixed order.
const QStringList& categoryNames();

// The URL's host without a leading "www."; texts without a host fall back to a text rule.
QString extractDomain(const QString& url);
// One of the seven category names, by the first keyword found in the URL.
QString categorizeURL(const QString& url);
// A short age of the date relative to the clock's current time ("now", "5m ago", ...).
QString timeAgo(Timestamp date);

} // namespace quorvi
