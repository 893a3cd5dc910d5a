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
