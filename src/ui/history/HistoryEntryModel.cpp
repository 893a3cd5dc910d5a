#include "ui/history/HistoryEntryModel.h"

#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

HistoryEntryModel::HistoryEntryModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void HistoryEntryModel::setEntries(QList<AdvancedBrowsingEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int HistoryEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HistoryEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const AdvancedBrowsingEntry& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return titleText(e.title);
    case UrlRole: return e.url;
    case IdRole: return e.id;
    default: return {};
    }
}

} // namespace quorvi::ui::history
