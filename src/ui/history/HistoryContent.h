#pragma once

#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include "core/state/HistoryState.h"

namespace quorvi {
class HistoryBrowsing;
}

namespace quorvi::ui::history {

class HistoryEntryModel;
class HistoryEntryView;
class PaginationControls;

// The entry band: the filtered entries in the chosen layout, or the page-loading or
// no-result block in their place, and the paging row below while there are pages.
class HistoryContent : public QWidget {
    Q_OBJECT
public:
    HistoryContent(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent = nullptr);

    // Reacts to one changed field of the window's state.
    void onStateChanged(HistoryState::Field field);
    // Filters the entries again and shows the result from its top.
    void refilter();

    HistoryEntryModel* entryModel() const { return m_entryModel; }
    HistoryEntryView* entryView() const { return m_view; }
    PaginationControls* pagination() const { return m_pagination; }
    // The block shown: the entries, the page-loading block or the no-result block.
    QWidget* shownBlock() const { return m_stack->currentWidget(); }
    QWidget* pageLoadingBlock() const { return m_pageLoading; }
    QWidget* noResultsBlock() const { return m_noResults; }

private:
    void updateBlock();

    const HistoryState& m_state;
    HistoryBrowsing& m_browsing;
    HistoryEntryModel* m_entryModel;
    HistoryEntryView* m_view;
    QStackedWidget* m_stack;
    QWidget* m_pageLoading;
    QLabel* m_pageLoadingText;
    QWidget* m_noResults;
    PaginationControls* m_pagination;
};

} // namespace quorvi::ui::history
