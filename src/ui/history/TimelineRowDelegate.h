#pragma once

#include <QFont>

#include "ui/history/HistoryItemDelegate.h"
#include "ui/history/HistoryPainting.h"

namespace quorvi::ui::history {

// The timeline row: the visit's time above a blue dot, then the globe tile, title,
// domain and browser, the category badge and, under the pointer, copy and open buttons.
class TimelineRowDelegate : public HistoryItemDelegate {
    Q_OBJECT
public:
    explicit TimelineRowDelegate(HistoryEntryView* view);

    QSize itemSize(int viewportWidth) const override;
    QRect hoverRect(const QRect& itemRect) const override;
    QRect copyButtonRect(const QRect& itemRect) const override;
    QRect openButtonRect(const QRect& itemRect) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int measureTimeColumn() const;
    int firstLineHeight() const;

    QFont m_timeFont;
    QFont m_titleFont;
    QFont m_domainFont;
    QFont m_browserFont;
    BadgeStyle m_badge;
    int m_timeWidth = 0;
};

} // namespace quorvi::ui::history
