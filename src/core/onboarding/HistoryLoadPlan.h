#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "core/history/BrowserReader.h"
#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

// The onboarding's reading of one browser's history: which profiles it reads, how it
// estimates the history's size, which rows it gathers for a target, and how a row becomes
// an entry. Plain functions over a reader; they block and run off the GUI thread.
class HistoryLoadPlan {
public:
    static constexpr qint64 kEstimateFirstRead = 100000;
    static constexpr qint64 kEstimateSecondRead = 500000;
    static constexpr qint64 kEstimateCap = 1000000;
    static constexpr qint64 kPageSize = 50000;
    static constexpr qint64 kPagedRowLimit = 2000000;

    // One gathered visit row with the folder of the profile it came from (part of the
    // entry's identity).
    struct Row {
        BrowsingEntry visit;
        QString profilePath;
    };

    // The reader's profiles, in its order, that hold the browser's history file.
    static QList<BrowserProfile> readableProfiles(const BrowserReader& reader, SupportedBrowser browser);

    // The estimated number of visits of all the profiles: up to 100,000 counted per profile;
    // a profile that fills that is counted again up to 500,000, and one that fills both
    // counts as 1,000,000.
    static qint64 estimateTotalCount(const BrowserReader& reader, const QList<BrowserProfile>& profiles);

    // The rows to convert, in profile order and within a profile in the reader's order.
    // target > 0: each profile is read with the limit `target` until `target` rows are
    // gathered (so up to 2 * target - 1 rows). target 0: every profile is read in pages of
    // 50,000 until it runs out or 2,000,000 rows are gathered in all (each profile gets at
    // least one page); `pageProgress` receives the offset reached whenever it is a multiple
    // of 100,000.
    static QList<Row> gatherRows(const BrowserReader& reader, const QList<BrowserProfile>& profiles, qint64 target,
                                 const std::function<void(qint64 offset)>& pageProgress = {});

    // The page's own domain rule: the URL's host without one leading "www.", or the whole
    // URL text when it has no host.
    static QString extractDomain(const QString& url);
    // The page's own category rule, tested on the lower-cased domain only.
    static QString categorizeURL(const QString& url);
    // One row as an entry of the browser (display name), with the shared identity rule.
    static AdvancedBrowsingEntry convert(const Row& row, const QString& browserName);
    // Newest first; equal times keep their order.
    static void sortNewestFirst(QList<AdvancedBrowsingEntry>& entries);

    // The whole read for a target in one go: readable profiles, gathered rows, converted and
    // sorted. Used to read more entries than the load gave when the user chooses more.
    static QList<AdvancedBrowsingEntry> readEntries(const BrowserReader& reader, SupportedBrowser browser,
                                                    qint64 target);
};

} // namespace quorvi
