#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class BrowserDetector;
class FrameState;
class HistoryLoading;
class HistoryState;

// What the History section's main area shows, decided from the window's state alone.
struct HistoryScreen {
    enum class Body {
        loadingState,
        emptyState,
        historyStack
    };
    bool fullLoading = false; // the full loading view replaces everything else
    bool banner = false;      // the browser banner above the body
    Body body = Body::loadingState;

    bool operator==(const HistoryScreen&) const = default;
};

// The History section's filters, categories, statistics and paging. Lives on the GUI
// thread with the window's state; page reads run on the thread pool and hand their
// result back here.
class HistoryBrowsing : public QObject {
public:
    HistoryBrowsing(const FrameState& frame, HistoryState& history, HistoryLoading& loading,
                    const BrowserDetector& detector);
    ~HistoryBrowsing() override;

    // --- Search and category filters -------------------------------------------------

    // The loaded entries that match the search text and the ticked categories, newest first.
    QList<AdvancedBrowsingEntry> filteredUniversalHistory() const;
    // The same rule on any list: a case-insensitive, locale-aware substring test of the
    // search text on the title, the URL and the domain, AND-ed with the categories
    // (OR-ed among themselves), then a stable newest-first sort.
    static QList<AdvancedBrowsingEntry> filterEntries(const QList<AdvancedBrowsingEntry>& entries,
                                                      const QString& searchText, const QSet<QString>& categories);

    // Rebuilds the category list from the loaded entries (always holding the seven
    // default names). Runs after every replacement of the entries.
    void updateCategoriesFromRealData();
    static void updateCategories(HistoryState& history);
    // Ticks or unticks one category.
    void toggleCategory(const QString& name);

    int getSelectedBrowserCount() const;
    int getCategoriesCount() const;
    // Writes the export line for the selected browsers.
    void exportUniversalHistory() const;

    // --- Section states ----------------------------------------------------------------

    HistoryScreen currentScreen() const;
    enum class AutoLoad {
        none,
        allBrowserHistory,
        universalHistory
    };
    // The section came on screen: allows one automatic load for this showing, then runs
    // the on-appear rule.
    AutoLoad sectionShown();
    // The on-appear rule, also run when the full loading view gives way. Starts at most
    // one automatic load per showing of the section, never while the full loading view
    // is up. Returns the load it started.
    AutoLoad runOnAppearRule();

    QString bannerTitle() const;
    QString bannerMessage() const;
    // The diagnostic lines under "Debug Info:" of the empty state.
    QStringList debugInfoLines() const;

    // --- Statistics and filter bar texts -------------------------------------------------

    // The "Total Entries" figure: the paging total while the window pages through the
    // onboarding's entries; otherwise the number of entries of the window's own merged
    // load (0 until it has brought any). The range line keeps to the paging total.
    qint64 totalEntriesCount() const;
    QString pageText() const;        // "1 of 1"
    QString rangeText() const;       // "Showing 1-100 of 250", empty when there is no entry total
    QString updatedText() const;     // "Updated now"
    QString pageLoadingText() const; // "Loading page 2..."

    // --- Paging ----------------------------------------------------------------------------

    // The ranks (0-based) of the merged, newest-first list that one page holds: perPage
    // of them from (page - 1) * perPage, cut at the list's total when it is known
    // (at least 1). The range line counts the same ranks.
    struct PageSpan {
        qint64 first = 0;
        qint64 count = 0;
    };
    static PageSpan pageSpan(int page, qint64 perPage, qint64 total);
    // The page of a merged, newest-first list.
    static QList<AdvancedBrowsingEntry> pageOf(const QList<AdvancedBrowsingEntry>& merged, int page, qint64 perPage,
                                               qint64 total);

    // Starts loading the page (1-based) of the preferred browser; returns at once. The
    // page comes from the onboarding's merged list where that list holds it, otherwise
    // from the merged visits of all the browser's profiles, newest first; either way no
    // visit shows on two pages.
    void loadPage(int page);
    void goToNextPage();
    // The page-number window around the current page; -1 marks a gap.
    QList<int> getPageNumbers() const;
    static constexpr int kEllipsis = -1;

    // --- Entry actions -----------------------------------------------------------------------

    // The URL to hand to the default browser for an entry's text: only a well-formed
    // http or https address; anything else opens nothing.
    static std::optional<QUrl> webUrlForOpening(const QString& urlText);
    // The host shown on a list row: the URL's host as written (letter case and a leading
    // "www." kept), or the text itself when it forms no URL with a host.
    static QString hostForDisplay(const QString& urlText);

private:
    void applyPage(quint64 request, std::optional<QList<AdvancedBrowsingEntry>> entries);

    const FrameState& m_frame;
    HistoryState& m_history;
    HistoryLoading& m_loading;
    const BrowserDetector& m_detector;
    bool m_autoLoadAllowed = true;
    quint64 m_pageRequest = 0; // the newest page request; older results are dropped
};

} // namespace quorvi
