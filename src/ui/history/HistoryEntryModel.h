#pragma once

#include <QAbstractListModel>
#include <QList>

#include "core/models/HistoryEntry.h"

namespace quorvi::ui::history {

// The filtered entries of the History section, one row per entry, in the order shown.
// All three layouts show this one model.
class HistoryEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        IdRole
    };

    explicit HistoryEntryModel(QObject* parent = nullptr);

    void setEntries(QList<AdvancedBrowsingEntry> entries);
    const QList<AdvancedBrowsingEntry>& entries() const { return m_entries; }
    const AdvancedBrowsingEntry& entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AdvancedBrowsingEntry> m_entries;
};

} // namespace quorvi::ui::history
