#include "ui/history/HistoryEntryView.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include "ui/components/WidgetStyle.h"
#include "ui/history/GridCardDelegate.h"
#include "ui/history/HistoryEntryModel.h"
#include "ui/history/ListRowDelegate.h"
#include "ui/history/TimelineRowDelegate.h"

namespace quorvi::ui::history {

namespace {
constexpr qreal kHoverAnimationMs = 200.0;
} // namespace

HistoryEntryView::HistoryEntryView(HistoryEntryModel* model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setModel(model);
    m_delegates[int(HistoryViewMode::timeline)] = new TimelineRowDelegate(this);
    m_delegates[int(HistoryViewMode::grid)] = new GridCardDelegate(this);
    m_delegates[int(HistoryViewMode::list)] = new ListRowDelegate(this);

    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMovement(QListView::Static);
    setResizeMode(QListView::Fixed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);

    // A slim scroll indicator in place of the desktop style's full scroll bar.
    applySlimScrollBar(this);

    m_animation.setInterval(16);
    connect(&m_animation, &QTimer::timeout, this, &HistoryEntryView::stepAnimation);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // New items start without hover.
        m_hoveredRow = -1;
        m_pressedRow = -1;
        m_progress.clear();
        m_animation.stop();
    });

    setMode(HistoryViewMode::timeline);
}

HistoryEntryView::~HistoryEntryView() = default;

HistoryItemDelegate* HistoryEntryView::layoutDelegate() const
{
    return m_delegates[int(m_mode)];
}

void HistoryEntryView::setMode(HistoryViewMode mode)
{
    const bool changed = mode != m_mode || !itemDelegate() || itemDelegate() != m_delegates[int(mode)];
    m_mode = mode;
    if (!changed)
        return;
    setHoveredRow(-1);
    m_progress.clear();
    setItemDelegate(m_delegates[int(mode)]);
    if (mode == HistoryViewMode::grid) {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
    } else {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
    }
    applyLayoutMetrics();
    scrollToTop();
}

void HistoryEntryView::applyLayoutMetrics()
{
    if (m_mode == HistoryViewMode::grid) {
        // The list lays wrapped items out within the largest viewport less a scroll
        // indicator, whether or not one shows; three cells must fit in that.
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        const int bounds = qMin(viewport()->width(), maximumViewportSize().width() - extent);
        const QSize cell = layoutDelegate()->itemSize(bounds - 1);
        if (gridSize() != cell)
            setGridSize(cell);
    } else if (gridSize().isValid()) {
        setGridSize(QSize());
    }
    scheduleDelayedItemsLayout();
}

void HistoryEntryView::resizeEvent(QResizeEvent* event)
{
    const int oldWidth = viewport()->width();
    QListView::resizeEvent(event);
    if (viewport()->width() != oldWidth || m_mode == HistoryViewMode::grid)
        applyLayoutMetrics();
}

QRect HistoryEntryView::visualRect(const QModelIndex& index) const
{
    QRect rect = QListView::visualRect(index);
    // The list paints each item in this rectangle (clipped to the viewport's width) and
    // the hit tests use it too, so both always agree on where a row's buttons are.
    if (rect.isValid() && m_mode != HistoryViewMode::grid)
        rect.setWidth(viewport()->width());
    return rect;
}

qreal HistoryEntryView::hoverProgress(int row) const
{
    const qreal linear = m_progress.value(row, 0.0);
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(linear);
}

void HistoryEntryView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    if (m_mode == HistoryViewMode::grid) {
        if (old >= 0 && !m_progress.contains(old))
            m_progress.insert(old, 1.0);
        if (row >= 0 && !m_progress.contains(row))
            m_progress.insert(row, 0.0);
        if (!m_animation.isActive()) {
            m_animationClock.start();
            m_animation.start();
        }
    }
    refreshRow(old);
    refreshRow(row);
}

void HistoryEntryView::stepAnimation()
{
    const qreal step = m_animationClock.restart() / kHoverAnimationMs;
    bool running = false;
    for (auto it = m_progress.begin(); it != m_progress.end();) {
        const qreal target = it.key() == m_hoveredRow ? 1.0 : 0.0;
        qreal& value = it.value();
        value = target > value ? qMin(target, value + step) : qMax(target, value - step);
        refreshRow(it.key());
        if (value == target && target == 0.0) {
            it = m_progress.erase(it);
            continue;
        }
        running = running || value != target;
        ++it;
    }
    if (!running)
        m_animation.stop();
}

void HistoryEntryView::refreshRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Grid cards grow and cast a shadow beyond their rectangle.
    const QRect rect = visualRect(m_model->index(row, 0));
    viewport()->update(m_mode == HistoryViewMode::grid ? rect.adjusted(-8, -8, 8, 8) : rect);
}

void HistoryEntryView::updateHover(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    int row = -1;
    if (index.isValid() && layoutDelegate()->hoverRect(visualRect(index)).contains(pos))
        row = index.row();
    setHoveredRow(row);
}

void HistoryEntryView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position().toPoint());
}

void HistoryEntryView::leaveEvent(QEvent* event)
{
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

bool HistoryEntryView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    // The viewport also narrows when the scroll indicator appears (and widens when it
    // goes) without the view being resized; rows and cells are laid out again for it.
    if (event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (m_mode == HistoryViewMode::grid || resize->size().width() != resize->oldSize().width())
            applyLayoutMetrics();
    }
    return QListView::viewportEvent(event);
}

void HistoryEntryView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    if (viewport()->underMouse())
        updateHover(viewport()->mapFromGlobal(QCursor::pos()));
}

void HistoryEntryView::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    updateHover(pos);
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const HitTarget target = layoutDelegate()->hitTest(visualRect(index), pos, index.row() == m_hoveredRow);
    if (target == HitTarget::none)
        return;
    m_pressedRow = index.row();
    m_pressedTarget = int(target);
}

void HistoryEntryView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressedRow = std::exchange(m_pressedRow, -1);
    if (event->button() != Qt::LeftButton || pressedRow < 0)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() != pressedRow)
        return;
    const HitTarget target = layoutDelegate()->hitTest(visualRect(index), pos, index.row() == m_hoveredRow);
    if (int(target) != m_pressedTarget)
        return;
    const QString url = m_model->entryAt(index.row()).url;
    switch (target) {
    case HitTarget::copyButton: Q_EMIT copyUrlRequested(url); break;
    case HitTarget::openButton:
    case HitTarget::card: Q_EMIT openUrlRequested(url); break;
    case HitTarget::none: break;
    }
}

void HistoryEntryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks; the second press counts like the first.
    mousePressEvent(event);
}

} // namespace quorvi::ui::history
