#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QTimer>

#include "core/models/AppEnums.h"

namespace quorvi::ui::history {

class HistoryEntryModel;
class HistoryItemDelegate;

// The scrolling list of entries in one of the three layouts. Items are painted by the
// layout's delegate, so only the rows on screen cost anything. The view keeps the
// hover state (one item at a time, none after the entries change) and turns clicks on
// buttons and cards into requests.
class HistoryEntryView : public QListView {
    Q_OBJECT
public:
    explicit HistoryEntryView(HistoryEntryModel* model, QWidget* parent = nullptr);
    ~HistoryEntryView() override;

    HistoryEntryModel* entryModel() const { return m_model; }

    void setMode(HistoryViewMode mode);
    HistoryViewMode mode() const { return m_mode; }
    HistoryItemDelegate* layoutDelegate() const;

    // The rectangle an item is painted in and hit-tested against. Rows span the viewport
    // as it is now, also before the items are laid out again for a new width.
    QRect visualRect(const QModelIndex& index) const override;

    int hoveredRow() const { return m_hoveredRow; }
    // 0 to 1: how far the hover animation of a grid card has gone (eased).
    qreal hoverProgress(int row) const;

Q_SIGNALS:
    void copyUrlRequested(const QString& url);
    void openUrlRequested(const QString& url);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateHover(const QPoint& pos);
    void setHoveredRow(int row);
    void applyLayoutMetrics();
    void stepAnimation();
    void refreshRow(int row);

    HistoryEntryModel* m_model;
    HistoryViewMode m_mode = HistoryViewMode::timeline;
    HistoryItemDelegate* m_delegates[3] = {};
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    int m_pressedTarget = 0;
    // Grid cards ease their scale and shadow in and out.
    QHash<int, qreal> m_progress;
    QTimer m_animation;
    QElapsedTimer m_animationClock;
};

} // namespace quorvi::ui::history
