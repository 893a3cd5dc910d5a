#pragma once

#include <QTimer>
#include <QWidget>

namespace quorvi::ui::history {

// The indeterminate progress indicator: twelve spokes whose shade turns around. It runs
// only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    // side: the indicator's size in layout units (32 is the regular size).
    explicit BusyIndicator(int side, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_side, m_side}; }
    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_step = 0;
    QTimer m_timer;
};

// The loading ring: a faint full circle with a dark arc over 70 % of it, starting at the
// top and running clockwise; the arc turns once a second while shown.
class RingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RingIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {60, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_angle = 0;
    QTimer m_timer;
};

} // namespace quorvi::ui::history
