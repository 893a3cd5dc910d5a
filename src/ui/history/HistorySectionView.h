#pragma once

#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include "core/state/HistoryState.h"

namespace quorvi {
class HistoryBrowsing;
class HistoryLoading;
} // namespace quorvi

namespace quorvi::ui {

class FilledButton;

namespace history {
class HistoryContent;
class HistoryFilterBar;
class HistoryStatsBar;
} // namespace history

// The History section's main area: the full loading view while the merged load runs,
// otherwise the browser banner (while no browser summary exists) above the loading
// state, the empty state or the working stack of statistics, filters and entries. It
// starts the first load when it comes on screen without data.
class HistorySectionView : public QWidget {
    Q_OBJECT
public:
    HistorySectionView(HistoryState& state, HistoryBrowsing& browsing, HistoryLoading& loading,
                       QWidget* parent = nullptr);

    // The parts, for the tests.
    QWidget* fullLoadingView() const { return m_fullLoading; }
    QWidget* historyView() const { return m_historyView; }
    QWidget* banner() const { return m_banner; }
    QWidget* loadingState() const { return m_loadingState; }
    QWidget* emptyState() const { return m_emptyState; }
    QWidget* historyStack() const { return m_historyStack; }
    history::HistoryStatsBar* statsBar() const { return m_statsBar; }
    history::HistoryFilterBar* filterBar() const { return m_filterBar; }
    history::HistoryContent* content() const { return m_content; }
    FilledButton* refreshButton() const { return m_refresh; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onStateChanged(HistoryState::Field field);
    void updateScreen();
    void updateTexts();
    QWidget* buildFullLoadingView();
    QWidget* buildBanner();
    QWidget* buildLoadingState();
    QWidget* buildEmptyState();

    HistoryBrowsing& m_browsing;
    HistoryLoading& m_loading;
    QStackedWidget* m_pages;
    QWidget* m_fullLoading = nullptr;
    QWidget* m_historyView = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerTitle = nullptr;
    QLabel* m_bannerMessage = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingState = nullptr;
    QWidget* m_emptyState = nullptr;
    QList<QLabel*> m_debugLines;
    FilledButton* m_refresh = nullptr;
    QWidget* m_historyStack = nullptr;
    history::HistoryStatsBar* m_statsBar = nullptr;
    history::HistoryFilterBar* m_filterBar = nullptr;
    history::HistoryContent* m_content = nullptr;
    bool m_onScreen = false;
    bool m_wasFullLoading = false;
};

} // namespace quorvi::ui
