#include "ui/history/HistoryItemDelegate.h"

#include "ui/history/HistoryEntryModel.h"
#include "ui/history/HistoryEntryView.h"

namespace quorvi::ui::history {

HistoryItemDelegate::HistoryItemDelegate(HistoryEntryView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QRect HistoryItemDelegate::copyButtonRect(const QRect&) const
{
    return {};
}

QRect HistoryItemDelegate::openButtonRect(const QRect&) const
{
    return {};
}

HitTarget HistoryItemDelegate::hitTest(const QRect& itemRect, const QPoint& pos, bool hovered) const
{
    if (!hovered)
        return HitTarget::none;
    if (copyButtonRect(itemRect).contains(pos))
        return HitTarget::copyButton;
    if (openButtonRect(itemRect).contains(pos))
        return HitTarget::openButton;
    return HitTarget::none;
}

QRect HistoryItemDelegate::copyButtonBeside(const QRect& openButton, int gap)
{
    return openButton.translated(-(openButton.width() + gap), 0);
}

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return itemSize(m_view->viewport()->width());
}

const AdvancedBrowsingEntry& HistoryItemDelegate::entryFor(const QModelIndex& index) const
{
    return m_view->entryModel()->entryAt(index.row());
}

bool HistoryItemDelegate::isHovered(const QModelIndex& index) const
{
    return m_view->hoveredRow() == index.row();
}

} // namespace quorvi::ui::history
