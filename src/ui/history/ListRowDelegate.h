#pragma once

#include <QFont>

#include "ui/history/HistoryItemDelegate.h"

namespace quorvi::ui::history {

// The list row: globe tile; title and time over the URL's host and the visit date;
// copy and open buttons that keep their place and show only under the pointer.
class ListRowDelegate : public HistoryItemDelegate {
    Q_OBJECT
public:
    explicit ListRowDelegate(HistoryEntryView* view);

    static constexpr int kSideMargin = 20;
    static constexpr int kRowSpacing = 8;

    QSize itemSize(int viewportWidth) const override;
    QRect hoverRect(const QRect& itemRect) const override;
    QRect copyButtonRect(const QRect& itemRect) const override;
    QRect openButtonRect(const QRect& itemRect) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int contentHeight() const;
    QRect rowRect(const QRect& itemRect) const;

    QFont m_titleFont;
    QFont m_timeFont;
    QFont m_hostFont;
};

} // namespace quorvi::ui::history
