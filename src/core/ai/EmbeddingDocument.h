#pragma once

#include <QString>
#include <QStringList>

#include "core/models/HistoryEntry.h"

namespace quorvi {

// The text that stands for one history entry in the similarity search: labelled parts
// naming the page, its site, what kind of site it is, its category, words from its address,
// when it was visited and the browser, ending with "Full URL: " and the URL. The labels and
// descriptions are fixed English texts; the visit date and the weekday name follow the
// current locale, and all times the current time zone and the clock.
class EmbeddingDocument {
public:
    static QString createEnhancedEmbeddingText(const AdvancedBrowsingEntry& entry);

    // The band of the day an hour (0 to 23) falls in.
    static QString getTimeOfDayDescription(int hour);
    // What kind of site a domain is, or an empty text.
    static QString getDomainDescription(const QString& domain);
    // A sentence for a category name (the lower-cased name itself when it is not known).
    static QString getCategoryContext(const QString& category);
    // Words from the URL's first path components and search terms from its query.
    static QStringList analyzeUrlForKeywords(const QString& url);
    // At most five distinct words of the title, in order of first appearance.
    static QStringList extractTitleKeywords(const QString& title);
};

} // namespace quorvi
