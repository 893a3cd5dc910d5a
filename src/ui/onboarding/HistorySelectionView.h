#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QWidget>
#include <optional>

#include "core/models/AppEnums.h"
#include "core/models/Browser.h"

class QGridLayout;
class QLabel;

namespace quorvi::ui {

class FilledButton;

// One card of the size choice: the choice's symbol, title, description and entry count;
// disabled when the count is 0.
class HistoryTimeRangeOption : public QAbstractButton {
    Q_OBJECT
public:
    HistoryTimeRangeOption(HistoryTimeRange range, QWidget* parent = nullptr);

    HistoryTimeRange timeRange() const { return m_range; }
    qint64 entryCount() const { return m_count; }
    bool isSelected() const { return m_selected; }
    void setState(qint64 entryCount, bool selected);
    bool showsNoData() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryTimeRange m_range;
    qint64 m_count = 0;
    bool m_selected = false;
    QWidget* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_noData = nullptr;
};

// The size choice page: how many entries were found, six choices, the time estimate and the
// button that hands the chosen count on.
class HistorySelectionView : public QWidget {
    Q_OBJECT
public:
    HistorySelectionView(std::optional<SupportedBrowser> selectedBrowser, qint64 totalHistoryCount,
                         QWidget* parent = nullptr);

    HistoryTimeRange selectedTimeRange() const { return m_selected; }
    qint64 displayCount() const;
    QList<HistoryTimeRangeOption*> options() const { return m_options; }
    QString estimateText() const;
    QString foundText() const;
    QString buttonText() const;
    QAbstractButton* confirmButton() const;

Q_SIGNALS:
    void completed(qint64 count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    qint64 m_total;
    HistoryTimeRange m_selected = HistoryTimeRange::count10k;
    QHash<HistoryTimeRange, qint64> m_counts;
    QList<HistoryTimeRangeOption*> m_options;
    QGridLayout* m_grid = nullptr;
    QLabel* m_found = nullptr;
    QLabel* m_estimate = nullptr;
    QWidget* m_buttonSlot = nullptr;
    FilledButton* m_button = nullptr;
};

} // namespace quorvi::ui
