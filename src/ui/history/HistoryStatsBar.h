#pragma once

#include <QLabel>

#include "core/state/HistoryState.h"
#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi {
class HistoryBrowsing;
}

namespace quorvi::ui::history {

class StatPill;

// The statistics band: entry total, browsers, page and categories, and the range of
// the shown page at the right end.
class HistoryStatsBar : public RoundedPanel {
    Q_OBJECT
public:
    explicit HistoryStatsBar(const HistoryBrowsing& browsing, QWidget* parent = nullptr);

    void refresh();
    StatPill* pill(int index) const { return m_pills[index]; }
    QLabel* rangeLabel() const { return m_range; }

private:
    const HistoryBrowsing& m_browsing;
    StatPill* m_pills[4] = {};
    QLabel* m_range;
};

} // namespace quorvi::ui::history
