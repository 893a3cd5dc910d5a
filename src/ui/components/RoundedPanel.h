#pragma once

#include <QColor>
#include <QWidget>

namespace quorvi::ui {

// A panel with a filled, optionally outlined, rounded background: the base of cards,
// bars and pills. Children are laid out on it as on any widget.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget* parent = nullptr);
    RoundedPanel(const QColor& fill, qreal radius, QWidget* parent = nullptr, const QColor& border = Qt::transparent);
    void setFill(const QColor& fill);
    void setBorder(const QColor& border);
    void setCornerRadius(qreal radius);
    // A hairline along the top edge.
    void setTopLine(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::transparent;
    QColor m_topLine = Qt::transparent;
    qreal m_radius = 0;
};

} // namespace quorvi::ui
