#pragma once

#include <QHBoxLayout>
#include <QList>

#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi {
class HistoryBrowsing;
class HistoryState;
} // namespace quorvi

namespace quorvi::ui {
class FilledButton;
}

namespace quorvi::ui::history {

// The paging row under the entries: "Previous", the page-number window with "..." for
// gaps, and "Next".
class PaginationControls : public RoundedPanel {
    Q_OBJECT
public:
    PaginationControls(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent = nullptr);

    void refresh();

    FilledButton* previousButton() const { return m_previous; }
    FilledButton* nextButton() const { return m_next; }
    // The page buttons and "..." items in order (labels for the gaps).
    QList<QWidget*> pageItems() const { return m_items; }

private:
    const HistoryState& m_state;
    HistoryBrowsing& m_browsing;
    FilledButton* m_previous;
    FilledButton* m_next;
    QHBoxLayout* m_numbers;
    QList<QWidget*> m_items;
    QList<int> m_shownPages;
    int m_shownCurrent = 0;
};

} // namespace quorvi::ui::history
