#pragma once

#include <QStyledItemDelegate>

#include "core/models/HistoryEntry.h"

namespace quorvi::ui::history {

class HistoryEntryView;

// What a point inside an item hits.
enum class HitTarget {
    none,
    copyButton,
    openButton,
    card
};

// Base of the three layouts' delegates: each paints one entry and says where its
// buttons are. The view owns the hover state and asks the delegate what a click hits.
class HistoryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HistoryItemDelegate(HistoryEntryView* view);

    // The size of one item (grid: one cell) for a viewport of the given width.
    virtual QSize itemSize(int viewportWidth) const = 0;
    // The part of the item that tracks the pointer.
    virtual QRect hoverRect(const QRect& itemRect) const = 0;
    // What the point hits, given whether the item is hovered. By default the copy and open
    // buttons keep their place but take clicks only while the item is hovered.
    virtual HitTarget hitTest(const QRect& itemRect, const QPoint& pos, bool hovered) const;
    // Where the copy and open buttons lie (empty when the layout has none).
    virtual QRect copyButtonRect(const QRect& itemRect) const;
    virtual QRect openButtonRect(const QRect& itemRect) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // A row's copy button: the open button's size, one gap to its left.
    static QRect copyButtonBeside(const QRect& openButton, int gap);
    const AdvancedBrowsingEntry& entryFor(const QModelIndex& index) const;
    bool isHovered(const QModelIndex& index) const;
    HistoryEntryView* m_view;
};

} // namespace quorvi::ui::history
