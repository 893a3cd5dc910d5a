#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "core/models/AppEnums.h"
#include "core/models/HistoryEntry.h"
#include "core/models/StateFields.h"

namespace quorvi {

// The main window's history: the merged load's results, the History section's search,
// filters and layout, and its paging.
// Lives on the GUI thread; every change is announced through changed().
class HistoryState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        historyEntries,
        historySearchText,
        isLoadingHistory,
        selectedBrowserProfiles,
        allBrowserData,
        historyViewMode,
        historyCategories,
        selectedHistoryCategories,
        lastRefreshTime,
        currentPage,
        totalPages,
        totalAvailableEntries,
        isLoadingPage,
    };
    Q_ENUM(Field)

    explicit HistoryState(QObject* parent = nullptr);

    // Never written.
    int entriesPerPage() const { return 100; }

Q_SIGNALS:
    void changed(quorvi::HistoryState::Field field);

private:
    QUORVI_STATE_FIELD(QList<AdvancedBrowsingEntry>, historyEntries, HistoryEntries)
    QUORVI_STATE_FIELD(QString, historySearchText, HistorySearchText)
    QUORVI_STATE_FIELD(bool, isLoadingHistory, IsLoadingHistory, false)
    QUORVI_STATE_FIELD(QSet<QString>, selectedBrowserProfiles, SelectedBrowserProfiles)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserHistoryData>, allBrowserData, AllBrowserData)
    QUORVI_STATE_FIELD(HistoryViewMode, historyViewMode, HistoryViewMode, HistoryViewMode::timeline)
    QUORVI_STATE_FIELD(QStringList, historyCategories, HistoryCategories)
    QUORVI_STATE_FIELD(QSet<QString>, selectedHistoryCategories, SelectedHistoryCategories)
    QUORVI_STATE_FIELD(Timestamp, lastRefreshTime, LastRefreshTime)
    QUORVI_STATE_FIELD(int, currentPage, CurrentPage, 1)
    QUORVI_STATE_FIELD(int, totalPages, TotalPages, 1)
    QUORVI_STATE_FIELD(qint64, totalAvailableEntries, TotalAvailableEntries, 0)
    QUORVI_STATE_FIELD(bool, isLoadingPage, IsLoadingPage, false)
};

} // namespace quorvi
