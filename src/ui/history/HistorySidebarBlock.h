#pragma once

#include <QLabel>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include "core/state/HistoryState.h"

namespace quorvi {
class HistoryBrowsing;
}

namespace quorvi::ui {

namespace history {
class FilterOption;
class FilterSection;
} // namespace history

// The History section's block in the sidebar: the "Filters" heading and the
// "Categories" panel with one tickable row for each of the first five category names.
class HistorySidebarBlock : public QWidget {
    Q_OBJECT
public:
    HistorySidebarBlock(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent = nullptr);

    history::FilterSection* categoriesSection() const { return m_section; }
    QList<history::FilterOption*> options() const { return m_options; }
    // "+ N more", hidden when all names have a row.
    QLabel* moreLabel() const { return m_more; }

private:
    void rebuild();

    const HistoryState& m_state;
    HistoryBrowsing& m_browsing;
    history::FilterSection* m_section;
    QVBoxLayout* m_optionsLayout;
    QList<history::FilterOption*> m_options;
    QLabel* m_more;
};

} // namespace quorvi::ui
