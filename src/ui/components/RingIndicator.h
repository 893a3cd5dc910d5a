#pragma once

#include <QTimer>
#include <QWidget>

namespace quorvi::ui {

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

} // namespace quorvi::ui
