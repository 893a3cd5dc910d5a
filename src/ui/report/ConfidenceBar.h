#pragma once

#include <QColor>
#include <QWidget>

namespace quorvi::ui::report {

// A 6-point bar: a gray track and a gradient fill whose width is the track's times
// share (confidence / 100 times the growth progress).
class ConfidenceBar : public QWidget {
    Q_OBJECT
public:
    explicit ConfidenceBar(const QColor& color, QWidget* parent = nullptr);

    void setShare(qreal share);
    qreal share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_share = 0;
};

} // namespace quorvi::ui::report
