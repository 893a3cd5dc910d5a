#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/HistoryEntry.h"

class QObject;

namespace quorvi {

class BrowserDetector;
class FrameState;
class HistoryState;
class ReportService;

// The merged history loading of the main window: the installed browsers, their profiles,
// a per-browser summary and the merged, newest-first history of the selected browsers.
// Runs on the GUI thread; the browsers' databases are copied and read on the pool (the
// readers are made here first), and what they give is applied here. Of loads that overlap,
// only the one started last is applied. The full load reads each profile once: the merge on
// the turn after its count is made from the rows it counted.
class HistoryLoading {
public:
    HistoryLoading(FrameState& frame, HistoryState& history, const BrowserDetector& detector, ReportService& reports);
    ~HistoryLoading();

    // Rows read per profile at most, for the summaries and the merged list.
    static constexpr qint64 kRowsPerProfile = 2000;

    // Refreshes installedBrowsers (only the preferred browser when there is one), then
    // the profiles.
    void detectInstalledBrowsers();
    // Refreshes availableProfiles and preselects the first profile when none is selected.
    void loadBrowserProfiles();
    // The staged full load: clears at once, counts and selects after the load delay (once
    // the counts are read), and merges on the next turn of the event loop.
    void loadAllBrowserHistory();
    // Rebuilds allBrowserData (at most 2000 rows counted per profile) and resets the
    // category list to the seven names, once the rows are read; then runs `then`. Neither
    // happens when a later call has started meanwhile.
    void loadBrowserData(qint64 limit, std::function<void()> then = {});
    // Chooses the browsers with rows, then schedules loadUniversalHistory().
    void selectBrowsersWithData();
    // Rebuilds historyEntries from the selected browsers once their rows are read; at once
    // (empty) when none is selected.
    void loadUniversalHistory();
    // Re-detects and reloads, or puts the current page of the onboarding's entries back.
    void manualRefresh();
    // The window's start-up take-over of the onboarding's entries: their first page, the paging,
    // a one-browser summary and selection (with a preferred browser) and the category
    // list. Does nothing and answers false when the onboarding left no entries.
    bool takeOverOnboardingEntries();

private:
    // historyEntries (the given page of the onboarding's entries) and
    // totalAvailableEntries from the onboarding's values.
    void putBackOnboardingEntries(int page);
    // loadBrowserData(), keeping each browser's entries for the merge that follows when
    // `prepareMerge`.
    void readBrowsers(qint64 limit, bool prepareMerge, std::function<void()> then);
    void applyMerged(QList<AdvancedBrowsingEntry> entries);

    FrameState& m_frame;
    HistoryState& m_history;
    const BrowserDetector& m_detector;
    ReportService& m_reports;
    // Reads delivered after this is gone are dropped.
    std::unique_ptr<QObject> m_context;
    quint64 m_summaryRequest = 0;
    quint64 m_mergeRequest = 0;
    // Each browser's entries (by display name) as the full load's count read them, until the
    // merge after it takes them.
    std::optional<QHash<QString, QList<AdvancedBrowsingEntry>>> m_preparedMerge;
};

} // namespace quorvi
