#pragma once

#include <QFont>

#include "ui/history/HistoryItemDelegate.h"
#include "ui/history/HistoryPainting.h"

namespace quorvi::ui::history {

// The grid card: globe tile and time, a title of up to two lines, the domain, the
// category badge and the browser. The whole card opens the entry; under the pointer it
// grows a little and casts a deeper shadow.
class GridCardDelegate : public HistoryItemDelegate {
    Q_OBJECT
public:
    explicit GridCardDelegate(HistoryEntryView* view);

    static constexpr int kColumns = 3;
    static constexpr int kSideMargin = 20;
    static constexpr int kGutter = 16;

    // One grid cell: a third of the viewport's width, the card's height and the gap.
    QSize itemSize(int viewportWidth) const override;
    QRect hoverRect(const QRect& itemRect) const override;
    HitTarget hitTest(const QRect& itemRect, const QPoint& pos, bool hovered) const override;
    // The card's own rectangle inside its grid cell.
    QRect cardRect(const QRect& cellRect) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int cardHeight() const;

    QFont m_timeFont;
    QFont m_titleFont;
    QFont m_domainFont;
    QFont m_browserFont;
    BadgeStyle m_badge;
};

} // namespace quorvi::ui::history
